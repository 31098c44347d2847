#ifndef BUSYWORK_H
#define BUSYWORK_H

#include <functional>

class WaitingDialog;

// Runs image work on a worker thread. The calling window keeps painting and
// takes no input meanwhile; note appears when the work takes long.
void runOffGui(WaitingDialog *note, const std::function<void()> &work);

#endif
