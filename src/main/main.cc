#include <string_view>
#include <vector>

#include "main/run_sequence.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  zantobel::RunSequence(arguments);
}
