/*
 * Describes the main window's controls as one constant table; each row gives a control's name,
 * kind, parent and place, plus any text, font, colours, flags, group, picture, file pattern, tick
 * count or slider range it needs. Rows are grouped under comments by the panel they sit on. Each
 * row's parent is either the window ("Form1") or a control named in an earlier row. One name can
 * appear in several rows: the three "Command3" rows differ in parent, text and group. The table
 * sits in an anonymous namespace, so form1Layout is the only way other code reaches it, and it
 * hands the rows out read-only.
 */
#include "app/shell/form1_layout.h"

#include <array>

namespace corvala::shell {

namespace {

// Colours shared by several rows. The components are in red, green, blue order, as kRed and kBlue
// show. kPeach fills the background picture, most frames and the meter labels. Rows can also give
// a colour inline, and an inline value can match a named one: Command9's {255, 0, 0} is the same
// colour as kRed.
constexpr Rgb kPeach{255, 192, 128};
// The device and instrument lists pair kGreen text with a kBlack background. Combo4 swaps the pair
// to black on green, and LabelTranspose uses green on black like the lists.
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlack{0, 0, 0};
// kBlue is the text colour of the two centred captions over the tuning and instrument lists.
constexpr Rgb kBlue{0, 0, 255};
// kRed colours the recorder's parts (Text3, Command1, Label7) and the text of LabelMessage and the
// "Click" label.
constexpr Rgb kRed{255, 0, 0};
// A lighter shade than kPeach, used only by the small "+" and "-" capo buttons so that they stand
// out against the Trans frame.
constexpr Rgb kLightPeach{255, 224, 192};

// clang-format off
constexpr std::array kLayout = {
    // On the window, front to back.
    ControlRow{.name = "Text4", .kind = Kind::TextBox, .parent = "Form1", .place = {6120, 3720, 3015, 285}, .text = "Text4", .font = Font::Standard, .flags = Hidden},
    ControlRow{.name = "File1", .kind = Kind::FileList, .parent = "Form1", .place = {6120, 1800, 3015, 1845}, .font = Font::Standard, .flags = Hidden, .pattern = "*.mid"},
    ControlRow{.name = "Dir1", .kind = Kind::DirList, .parent = "Form1", .place = {6120, 600, 3015, 1215}, .font = Font::Standard, .flags = Hidden},
    ControlRow{.name = "Drive1", .kind = Kind::DriveList, .parent = "Form1", .place = {6120, 240, 3015, 315}, .font = Font::Standard, .flags = Hidden},
    ControlRow{.name = "Frame7", .kind = Kind::PlainFrame, .parent = "Form1", .place = {2880, 2520, 3015, 735}, .back = kPeach, .flags = Hidden},
    ControlRow{.name = "Command11", .kind = Kind::Button, .parent = "Form1", .place = {7680, 4200, 855, 255}, .text = "Cancel", .font = Font::Standard, .flags = Hidden},
    ControlRow{.name = "Command10", .kind = Kind::Button, .parent = "Form1", .place = {6600, 4200, 855, 255}, .text = "OK", .font = Font::Standard, .flags = Hidden},
    ControlRow{.name = "Picture5", .kind = Kind::PictureBox, .parent = "Form1", .place = {120, 120, 9135, 4575}, .back = kPeach, .picture = ":/pictures/wood.png"},
    ControlRow{.name = "Text5", .kind = Kind::TextBox, .parent = "Form1", .place = {6120, 3720, 3015, 285}, .font = Font::Standard, .flags = Hidden},

    // The player panel.
    ControlRow{.name = "Command9", .kind = Kind::ColourButton, .parent = "Frame7", .place = {840, 240, 735, 375}, .text = "Stop", .back = {255, 0, 0}},
    ControlRow{.name = "Command8", .kind = Kind::ColourButton, .parent = "Frame7", .place = {1560, 240, 615, 375}, .text = "Play", .back = {0, 255, 0}},
    ControlRow{.name = "Command3", .kind = Kind::ColourButton, .parent = "Frame7", .place = {120, 240, 735, 375}, .text = "Open", .back = {255, 255, 128}, .group = {2, 2, 0}},
    ControlRow{.name = "Command7", .kind = Kind::ColourButton, .parent = "Frame7", .place = {2160, 240, 735, 375}, .text = "Return", .font = Font::Standard, .back = {128, 128, 255}},

    // On the background panel, front to back.
    ControlRow{.name = "Check2", .kind = Kind::CheckBox, .parent = "Picture5", .place = {5760, 4020, 615, 240}, .text = "*.*", .font = Font::SansSerif975, .back = {255, 128, 255}, .flags = Hidden},
    ControlRow{.name = "Command5", .kind = Kind::Button, .parent = "Picture5", .place = {7560, 4020, 855, 255}, .text = "Cancel", .font = Font::Standard, .flags = Hidden},
    ControlRow{.name = "Command4", .kind = Kind::Button, .parent = "Picture5", .place = {6480, 4020, 855, 255}, .text = "OK", .font = Font::Standard, .flags = Hidden},
    ControlRow{.name = "Command2", .kind = Kind::ColourButton, .parent = "Picture5", .place = {8760, 1110, 255, 195}, .text = "0", .font = Font::Small675Bold, .back = {0, 255, 255}},
    // "-" overlaps the Trans frame; it stands in front of it so it can be seen and clicked.
    ControlRow{.name = "Command3", .kind = Kind::ColourButton, .parent = "Picture5", .place = {8610, 2550, 195, 165}, .text = "-", .font = Font::Small675, .back = kLightPeach, .group = {1, 1, 0}},
    ControlRow{.name = "Frame1", .kind = Kind::PlainFrame, .parent = "Picture5", .place = {30, 360, 6105, 1365}, .back = kPeach, .flags = NoBorder},
    ControlRow{.name = "Frame2", .kind = Kind::Frame, .parent = "Picture5", .place = {30, 3420, 3945, 855}, .text = "MIDI In", .font = Font::Standard, .back = kPeach},
    ControlRow{.name = "Frame3", .kind = Kind::Frame, .parent = "Picture5", .place = {4920, 3420, 3975, 855}, .text = "MIDI Out", .font = Font::Standard, .back = kPeach},
    ControlRow{.name = "Frame4", .kind = Kind::Frame, .parent = "Picture5", .place = {6480, 180, 1215, 2595}, .text = "L/R Volume", .font = Font::Standard, .back = kPeach},
    ControlRow{.name = "Frame6", .kind = Kind::Frame, .parent = "Picture5", .place = {8040, 180, 855, 2595}, .text = "Trans", .font = Font::Standard, .back = kPeach},
    ControlRow{.name = "Text1", .kind = Kind::TextBox, .parent = "Picture5", .place = {240, 1740, 345, 285}, .text = "0", .font = Font::Small6, .flags = AlignRight, .group = {0, 15, 360}},
    ControlRow{.name = "Check1", .kind = Kind::CheckBox, .parent = "Picture5", .place = {360, 2100, 255, 255}, .text = "Check1", .font = Font::Standard, .group = {0, 15, 360}, .tickedUpTo = 5},
    ControlRow{.name = "ComboPatch", .kind = Kind::DropDownList, .parent = "Picture5", .place = {3480, 2700, 2295, 315}, .font = Font::Standard, .fore = kGreen, .back = kBlack},
    ControlRow{.name = "Combo3", .kind = Kind::DropDownList, .parent = "Picture5", .place = {240, 2700, 3015, 315}, .font = Font::Standard, .fore = kGreen, .back = kBlack},
    ControlRow{.name = "Combo4", .kind = Kind::DropDownList, .parent = "Picture5", .place = {1530, 0, 3735, 315}, .font = Font::Standard, .fore = kBlack, .back = kGreen, .flags = Hidden},
    ControlRow{.name = "Picture2", .kind = Kind::PictureBox, .parent = "Picture5", .place = {3870, 3750, 1155, 375}, .flags = Transparent, .picture = ":/pictures/cable.png"},
    ControlRow{.name = "Frame5", .kind = Kind::PlainFrame, .parent = "Picture5", .place = {5640, 2880, 3315, 615}, .back = kPeach},
    ControlRow{.name = "Command6", .kind = Kind::ColourButton, .parent = "Picture5", .place = {4920, 3060, 615, 270}, .text = "Play", .font = Font::Arial975, .back = {255, 128, 0}},
    ControlRow{.name = "Label5", .kind = Kind::Label, .parent = "Picture5", .place = {6060, 90, 465, 255}, .text = "Click", .font = Font::Small675Bold, .fore = kRed, .flags = Transparent},
    ControlRow{.name = "Label2", .kind = Kind::Label, .parent = "Picture5", .place = {360, 2460, 2895, 255}, .text = "Corvala (1-6 High to Low)", .font = Font::SansSerif975, .fore = kBlue, .flags = Transparent | AlignCenter},
    ControlRow{.name = "Label3", .kind = Kind::Label, .parent = "Picture5", .place = {3840, 2460, 1695, 255}, .text = "Instruments", .font = Font::SansSerif975, .fore = kBlue, .flags = Transparent | AlignCenter},
    ControlRow{.name = "Label4", .kind = Kind::Label, .parent = "Picture5", .place = {240, 60, 375, 255}, .text = "0", .font = Font::Small675, .fore = {128, 255, 128}, .back = kBlack, .flags = AlignCenter, .group = {0, 15, 360}},

    // The meter row.
    ControlRow{.name = "VIndicator1", .kind = Kind::LevelIndicator, .parent = "Frame1", .place = {360, 240, 195, 660}, .group = {15, 0, 360}},
    ControlRow{.name = "Label1", .kind = Kind::Label, .parent = "Frame1", .place = {360, 960, 195, 270}, .font = Font::Small675, .back = kPeach, .flags = AlignCenter | CaptionIsNumber, .group = {15, 0, 360}},

    // MIDI In.
    ControlRow{.name = "Combo2", .kind = Kind::DropDownList, .parent = "Frame2", .place = {60, 330, 3765, 315}, .font = Font::Standard, .fore = kGreen, .back = kBlack},
    ControlRow{.name = "Picture1", .kind = Kind::PictureBox, .parent = "Frame2", .place = {1485, 840, 2475, 30}, .back = {128, 64, 0}},

    // MIDI Out.
    ControlRow{.name = "Combo1", .kind = Kind::DropDownList, .parent = "Frame3", .place = {90, 330, 3735, 315}, .font = Font::Standard, .fore = kGreen, .back = kBlack},

    // L/R Volume.
    ControlRow{.name = "VSlider2", .kind = Kind::VSlider, .parent = "Frame4", .place = {600, 270, 465, 2175}, .min = 0, .max = 32767},
    ControlRow{.name = "VSlider1", .kind = Kind::VSlider, .parent = "Frame4", .place = {120, 270, 465, 2175}, .min = 0, .max = 32767},

    // Trans.
    ControlRow{.name = "Picture3", .kind = Kind::PictureBox, .parent = "Frame6", .place = {60, 1440, 735, 495}, .flags = Transparent, .picture = ":/pictures/capo.png"},
    ControlRow{.name = "Text2", .kind = Kind::TextBox, .parent = "Frame6", .place = {120, 2190, 405, 285}, .text = "0", .font = Font::Small675, .flags = AlignCenter},
    ControlRow{.name = "Command3", .kind = Kind::ColourButton, .parent = "Frame6", .place = {570, 2205, 195, 165}, .text = "+", .font = Font::Small675, .back = kLightPeach, .group = {0, 0, 0}},
    ControlRow{.name = "VSliderTranspose", .kind = Kind::VSlider, .parent = "Frame6", .place = {180, 540, 495, 855}, .min = -36, .max = 36},
    ControlRow{.name = "LabelTranspose", .kind = Kind::Label, .parent = "Frame6", .place = {180, 225, 495, 255}, .text = "0", .font = Font::SansSerif975, .fore = kGreen, .back = kBlack, .flags = AlignCenter},
    ControlRow{.name = "Label6", .kind = Kind::Label, .parent = "Frame6", .place = {60, 1980, 750, 225}, .text = "Capo on Fret", .font = Font::Small6, .flags = Transparent},

    // The recorder.
    ControlRow{.name = "Picture4", .kind = Kind::PictureBox, .parent = "Frame5", .place = {1560, 240, 1695, 285}},
    ControlRow{.name = "Text3", .kind = Kind::TextBox, .parent = "Picture4", .place = {0, 0, 1695, 285}, .text = "Untitled.mid", .font = Font::Standard, .back = kRed, .flags = AlignCenter},
    ControlRow{.name = "Command1", .kind = Kind::ColourButton, .parent = "Frame5", .place = {1080, 210, 285, 285}, .text = ">", .font = Font::Standard, .back = kRed},
    ControlRow{.name = "LabelMessage", .kind = Kind::Label, .parent = "Picture5", .place = {240, 4290, 8655, 255}, .font = Font::Standard, .fore = kRed, .flags = Transparent},
    ControlRow{.name = "Label7", .kind = Kind::Label, .parent = "Frame5", .place = {120, 240, 855, 255}, .text = "Record", .font = Font::Standard, .fore = kBlack, .back = kRed, .flags = AlignCenter},
};
// clang-format on

} // namespace

// Returns a view of the whole table in its written order, so a caller that walks it from the front
// meets each parent row before the rows it contains. kLayout is a namespace-scope constexpr array
// with static storage, so the span stays valid for the whole run and no rows are copied when it is
// returned. Its elements are const: callers can read the layout but not change it. The rows keep
// the values typed above, including the hidden flags, the "*.mid" pattern on File1 and the slider
// ranges of 0 to 32767 for volume and -36 to 36 for transpose.
std::span<const ControlRow> form1Layout() {
    // std::array converts implicitly to a std::span of const elements, and the span takes its
    // length from the array. Adding or removing a row therefore changes what callers see without
    // any edit here.
    return kLayout;
}

} // namespace corvala::shell
