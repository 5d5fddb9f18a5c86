#pragma once
// Where the keyboard focus goes in the main window: the Tab order, which
// follows the window (the strips first, in string order), and the window
// taking the focus back after a list's choice, so a list never keeps it.
// GUI thread only.
#include <initializer_list>
#include <vector>

#include <QComboBox>
#include <QWidget>

namespace corvala::shell {

// Tab visits chain in its order; each gets the focus from Tab and a click.
void setTabChain(const std::vector<QWidget*>& chain);

// After the player chose an entry of one of lists, window has the focus.
// A click on the window's background gives it the focus too.
void focusWindowAfterChoice(QWidget* window, std::initializer_list<QComboBox*> lists);

} // namespace corvala::shell
