// The radio resource picker the monitoring sheet runs when a channel needs a resource. The program installs the
// real picker (its connection dialog in resource-list mode); the sheet creates it on first use.
#pragma once

#include "platform/WinTypes.h"

#include <functional>
#include <memory>
#include <string>

class IAudioResourcePicker {
public:
    virtual ~IAudioResourcePicker() = default;
    // Runs the picker modally. connectedTo: a resource (as the system database keeps its id) whose connected
    // resources are offered, or 0 for every resource. IDOK when a resource was picked.
    virtual INT_PTR Pick(WORD connectedTo) = 0;
    virtual WORD PickedId() const = 0;  // as the system database keeps it
    virtual std::string PickedName() const = 0;
    // Ends the picker when it is open.
    virtual void Close() = 0;
};

using AudioResourcePickerFactory = std::function<std::unique_ptr<IAudioResourcePicker>()>;
