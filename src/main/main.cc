#include <string_view>
#include <vector>

#include "main/command_line.h"
#include "main/run_sequence.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::vector<std::string> words = zantobel::SplitDosWords(arguments);
  const std::vector<std::string_view> word_views(words.begin(), words.end());
  zantobel::RunSequence(word_views);
}
