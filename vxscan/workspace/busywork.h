#ifndef BUSYWORK_H
#define BUSYWORK_H

#include <functional>

class WaitingDialog;

// Runs image or catalogue work on a worker thread. The calling window keeps
// painting and takes no input meanwhile; note appears when the work takes
// long.
void runOffGui(WaitingDialog *note, const std::function<void()> &work);
// The same for a caller that shows its busy note itself: showNote(true) when
// the work takes long, showNote(false) afterwards if it was shown.
void runOffGui(const std::function<void(bool)> &showNote, const std::function<void()> &work);

#endif
