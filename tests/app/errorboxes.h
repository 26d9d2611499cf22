#pragma once
// Answers every error box of the program at once, as a user would with OK, and keeps
// their texts, so that a test of the window never waits on a modal box.

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

class TErrorBoxes {
public:
    TErrorBoxes() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                Texts << box->text();
                box->accept();
            }
        });
        timer_.start();
    }

    QStringList Texts;

private:
    QTimer timer_;
};
