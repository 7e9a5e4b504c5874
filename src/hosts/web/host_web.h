// The web page's host (host_web.cpp): the machine in a browser tab. Included by the page's
// program main, which hands this table to machineRun.
#pragma once

#include "machine/host.h"

extern const Host webHost;
