// The path group: base directories and lexical path operations on POSIX paths. Nothing here
// touches the file system except reading the current directory for "resolve".
#pragma once

#include "command_dispatch.h"

void add_path_commands(CommandTable& commands);
