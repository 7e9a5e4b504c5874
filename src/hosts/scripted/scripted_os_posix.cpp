// The scripted runs on a POSIX system use its table.
#include "hosts/scripted/scripted_os.h"
#include "os/posix/posix_os.h"

const Os& scriptedOs() { return posixOs; }
