#pragma once
#include <string>
#include <vector>

namespace corvala::live {

// Folders where the system keeps its SoundFonts.
std::vector<std::string> systemSoundFontFolders();

// The General MIDI SoundFont to load from these folders: a full font such as
// FluidR3_GM first, then the system's default GM font, then TimGM6mb, then any
// other .sf2/.sf3 (by name). Empty when there is none.
std::string findGeneralMidiSoundFont(const std::vector<std::string>& folders);

// The SoundFont the synthesizer plays unless the player chose one: the file
// CORVALA_SOUNDFONT names when it is set, else the system's
// (findGeneralMidiSoundFont of systemSoundFontFolders).
std::string defaultSoundFont();

} // namespace corvala::live
