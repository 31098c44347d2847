#ifndef VENDORDRIVER_H
#define VENDORDRIVER_H

#include <QString>

namespace pellion {

// The folder the scanner maker installs its driver libraries in.
extern const char vendorDriverFolder[];

// The driver library file for a device: the folder, the device name and
// "_x64.so.1.0". Empty when the name is not one plain file-name component.
QString vendorDriverFileName(const QString &deviceName);

// The driver library that may be loaded for a device: the file above when
// it exists and, with every link followed, is a file inside the folder;
// otherwise empty.
QString vendorDriverToLoad(const QString &deviceName);

} // namespace pellion

#endif
