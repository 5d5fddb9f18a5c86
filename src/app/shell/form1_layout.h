#pragma once
// The main window's controls as one declarative table: name, kind, container,
// place in twips, caption, font, colours and start state, front to back
// within each container.
#include <span>

#include "widgets/twips.h"

namespace corvala::shell {

enum class Kind {
    TextBox,
    Label,
    CheckBox,
    Button,       // push button in the system colour
    ColourButton, // push button drawn in its own colour
    DropDownList,
    Frame,      // frame with a caption and a border
    PlainFrame, // frame without caption (with or without border)
    PictureBox,
    LevelIndicator,
    VSlider,
    DriveList,
    DirList,
    FileList,
};

enum class Font {
    Window,       // the window font, Arial 11.25 pt bold
    Standard,     // MS Sans Serif 8.25 pt bold
    SansSerif975, // MS Sans Serif 9.75 pt bold
    Arial975,     // Arial 9.75 pt bold
    Small6,       // Small Fonts 6 pt
    Small675,     // Small Fonts 6.75 pt
    Small675Bold, // Small Fonts 6.75 pt bold
};

struct Rgb {
    int r = -1, g = -1, b = -1;
    bool isSet() const { return r >= 0; }
};

struct Place {
    int left, top, width, height;
};

enum Flag : unsigned {
    Hidden = 1u << 0,
    Transparent = 1u << 1,
    AlignRight = 1u << 2,
    AlignCenter = 1u << 3,
    NoBorder = 1u << 4,
    CaptionIsNumber = 1u << 5, // group element i shows i + 1
};

// Elements first..last of a control group, in that front-to-back order; the
// place of element i is the row's place moved right by step * i.
struct Group {
    int first = -1, last = -1, step = 0;
    bool isSet() const { return first >= 0; }
};

struct ControlRow {
    const char* name;
    Kind kind;
    const char* parent; // "Form1" is the window's client area
    Place place;
    const char* text = "";
    Font font = Font::Window;
    Rgb fore{};
    Rgb back{};
    unsigned flags = 0;
    Group group{};
    int tickedUpTo = -1;      // check box elements 0..tickedUpTo start ticked
    int min = 0, max = 0;     // slider range
    const char* picture = ""; // resource of a picture panel
    const char* pattern = ""; // file list pattern
};

// The whole window, front to back within each container.
std::span<const ControlRow> form1Layout();

// Client area of the window in twips.
constexpr int kClientWidth = 9420;
constexpr int kClientHeight = 4875;
// Outer size that start-up gives the window, in twips.
constexpr int kOuterWidth = 9510;
constexpr int kOuterHeight = 5535;

} // namespace corvala::shell
