#pragma once
// Chooses an entry of a device list by its name, as start-up and setups do.
#include <gtest/gtest.h>

#include <string>

#include "widgets/controls.h"

namespace corvala::testing {

inline void chooseDevice(shell::DropDownList* list, const std::string& name) {
    ASSERT_NE(list, nullptr);
    const int row = list->findText(QString::fromStdString(name));
    ASSERT_GE(row, 0) << name;
    list->setListIndex(row);
}

} // namespace corvala::testing
