// The web page's host (host_web.cpp): the machine in a browser tab.
#pragma once

#include "platform/host.h"

const Host& webHost();
