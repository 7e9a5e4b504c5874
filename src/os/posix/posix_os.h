// The POSIX system's table of entries for the machine (os.h), and what a host on it needs
// beyond the table. Included by the product's main, the hosts and the tests.
#pragma once

#include "machine/os.h"

extern const Os posixOs;

// The descriptor that becomes readable when the wake is raised, for a host's poll; -1 for
// no wake.
int posixWakeFd(const OsWake* wake);
