#pragma once
// Builds the main window's controls from the layout table.
#include <QFont>
#include <QHash>
#include <QString>
#include <QWidget>

#include "app/shell/form1_layout.h"
#include "core/error.h"
#include "widgets/twips.h"

namespace corvala::shell {

// The Qt object name of a control: "Text1(3)" for a group element.
QString controlName(const char* name, int index);

// The nearest installed face for one of the layout's fonts.
QFont layoutFont(Font f);

// Creates every control of the table inside client, front to back within
// each container, and returns them by name.
QHash<QString, QWidget*> buildControlTree(QWidget* client);

// Throws the corvala::Error of requireControl: no control of that name, or
// found is of another kind than wanted.
[[noreturn]] void throwControlError(const QString& name, const char* wanted, const QWidget* found);

// The control of controls named name, as kind T. Throws corvala::Error naming
// the control when there is none of that name or it is not a T, so a typo in
// the wiring stops the program at once instead of leaving a null pointer.
template <class T>
T* requireControl(const QHash<QString, QWidget*>& controls, const QString& name) {
    QWidget* found = controls.value(name);
    if (T* control = qobject_cast<T*>(found)) return control;
    throwControlError(name, T::staticMetaObject.className(), found);
}

} // namespace corvala::shell
