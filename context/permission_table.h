// Which shell commands each page may invoke. Filled in by the command gate's work.
#pragma once

struct PermissionTable {};
