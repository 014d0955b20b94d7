#pragma once
// What the camera list shows of one camera: its device and its status word.
#include <cstdint>

#include <QString>

#include "foundation/DeviceInfo.h"

namespace ocv {

// "ERROR" when not connected; "MONITORING" while interval capture, motion capture or the web
// server runs; else "IDLE(Enable Schedule)" while the schedule is armed; else "IDLE".
const char* CameraStatusWord(uint32_t flags);

// The device column: the type's name and the device name (a URL with its password masked), as
// "AXIS: http://cam:***@host/"; the type's name alone when the device name is empty.
QString DeviceColumnText(const DeviceInfo& device);

}  // namespace ocv
