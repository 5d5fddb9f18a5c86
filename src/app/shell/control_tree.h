#pragma once
// Builds the main window's controls from the layout table.
#include <QFont>
#include <QHash>
#include <QString>
#include <QWidget>

#include "app/shell/form1_layout.h"
#include "widgets/twips.h"

namespace corvala::shell {

// The Qt object name of a control: "Text1(3)" for a group element.
QString controlName(const char* name, int index);

// The nearest installed face for one of the layout's fonts.
QFont layoutFont(Font f);

// Creates every control of the table inside client, front to back within
// each container, and returns them by name.
QHash<QString, QWidget*> buildControlTree(QWidget* client);

} // namespace corvala::shell
