// The numbers of the program's own resources, shared by the resource script
// and the code that loads them.
#pragma once

// The icon of the program file, its window and its taskbar button; the
// lowest number, so Explorer shows it for the file.
#define IDI_MIRELVON 1
