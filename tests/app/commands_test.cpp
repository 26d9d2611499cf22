#include "app/form1.h"
#include "windowtest.h"
#include "ui_mainwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// How many receivers a signal has. QObject keeps the question to itself; the member
// pointer taken through a subclass asks it of any object.
struct SignalProbe : QObject {
    static int Receivers(const QObject* object, const char* signal) {
        constexpr auto probe = &SignalProbe::receivers;
        return (object->*probe)(signal);
    }
};

// The receivers Qt itself gives an action: each menu that shows it and its radio group.
int OwnReceivers(const QAction* action) {
    int own = action->actionGroup() ? 1 : 0;
    for (const QObject* object : action->associatedObjects())
        if (qobject_cast<const QMenu*>(object))
            ++own;
    return own;
}

class CommandsTest : public WindowTest {};

// Every menu item, popup item and button that the window's form names runs a handler:
// a command that does nothing when chosen is a fault, not a feature.
TEST_F(CommandsTest, EveryNamedCommandIsConnected) {
    TForm1 form({});

    QStringList unconnected;
    int items = 0;
    for (const QAction* action : form.findChildren<QAction*>()) {
        if (action->objectName().isEmpty() || action->isSeparator() || action->menu())
            continue;
        ++items;
        // Items made at start-up (the undo steps) are served by their menu's signal.
        bool served = SignalProbe::Receivers(action, SIGNAL(triggered(bool))) > OwnReceivers(action);
        for (const QObject* menu = action->parent(); !served && qobject_cast<const QMenu*>(menu);
             menu = menu->parent())
            served = SignalProbe::Receivers(menu, SIGNAL(triggered(QAction*))) > 0;
        if (!served)
            unconnected << action->objectName();
    }
    EXPECT_GT(items, 100);

    const Ui::TForm1& ui = form.Controls();
    for (const QAbstractButton* button :
         {static_cast<QAbstractButton*>(ui.BitBtn1), static_cast<QAbstractButton*>(ui.BitBtn4),
          static_cast<QAbstractButton*>(ui.SpeedButton1), static_cast<QAbstractButton*>(ui.SpeedButton2),
          static_cast<QAbstractButton*>(ui.SpeedButton3), static_cast<QAbstractButton*>(ui.SpeedButton4),
          static_cast<QAbstractButton*>(ui.SpeedButton5), static_cast<QAbstractButton*>(ui.MoveBtn2),
          static_cast<QAbstractButton*>(ui.FontBtn), static_cast<QAbstractButton*>(ui.LeftBtn),
          static_cast<QAbstractButton*>(ui.CenterBtn), static_cast<QAbstractButton*>(ui.RightBtn),
          static_cast<QAbstractButton*>(ui.TateBtn), static_cast<QAbstractButton*>(ui.BackBtn),
          static_cast<QAbstractButton*>(ui.CopyBtn), static_cast<QAbstractButton*>(ui.NewBtn),
          static_cast<QAbstractButton*>(ui.DelBtn), static_cast<QAbstractButton*>(ui.ZukeiBtn)})
        if (SignalProbe::Receivers(button, SIGNAL(clicked(bool))) == 0)
            unconnected << button->objectName();
    for (const QComboBox* combo : {ui.ComboBox1, ui.ComboBox2, ui.ComboBox3})
        if (SignalProbe::Receivers(combo, SIGNAL(activated(int))) == 0)
            unconnected << combo->objectName();
    EXPECT_TRUE(unconnected.isEmpty()) << unconnected.join(' ').toStdString();

    // The shortcuts the menus show.
    const std::pair<const char*, const char*> shortcuts[] = {
        {"Save1", "Ctrl+S"}, {"Print1", "Ctrl+P"}, {"Copy1", "Ctrl+C"}, {"Paste1", "Ctrl+V"}};
    for (const auto& [name, keys] : shortcuts) {
        const QAction* item = form.MenuItem(name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->shortcut(), QKeySequence(QString::fromLatin1(keys))) << name;
    }
}

} // namespace
