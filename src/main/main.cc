/*
 * Hands all of argv, program name included, to RunSequence and returns its status.
 */
#include "main/run_sequence.h"

int main(int argc, char** argv) { return zantobel::RunSequence({argv, static_cast<std::size_t>(argc)}); }
