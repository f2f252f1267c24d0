// The monitoring sheet's resource picker: the connection dialog run modally in its radio pick mode.
#pragma once

#include "audio/AudioResourcePicker.h"

#include <memory>

std::unique_ptr<IAudioResourcePicker> MakeScopeResourcePicker();
