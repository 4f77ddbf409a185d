#pragma once
// Finding a form's controls the way the program names them: by control id.

#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

// The control of `form` with the id `id` (its object name).
template <typename Widget> Widget& Control(QWidget& form, int id) {
    auto* widget = form.findChild<Widget*>(QString::number(id));
    EXPECT_NE(widget, nullptr) << id;
    return *widget;
}
