#pragma once
// Answers every error box of the program at once, as a user would with OK, and keeps
// their texts, so that a test of the window never waits on a modal box. `seen`, when
// given, runs first with each box while it is still shown.

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <functional>

class TErrorBoxes {
public:
    explicit TErrorBoxes(std::function<void(QMessageBox&)> seen = {}) : seen_(std::move(seen)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                Texts << box->text();
                if (seen_)
                    seen_(*box);
                box->accept();
            }
        });
        timer_.start();
    }

    QStringList Texts;

private:
    std::function<void(QMessageBox&)> seen_;
    QTimer timer_;
};
