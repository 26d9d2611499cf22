#pragma once
// The exception classes the system's code catches. Every layer of platform/ reports
// its failures through one of these (or a class derived from them), carrying the
// message text that the catching code shows to the user.

#include <QString>
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}
    const QString& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

// A real that cannot become the integer asked for (NaN, infinite, out of range).
class EInvalidOp : public Exception {
public:
    using Exception::Exception;
};

// A pixel buffer or similar block that could not be allocated.
class EOutOfMemory : public Exception {
public:
    using Exception::Exception;
};

// A picture file that a picture class cannot read (corrupt, truncated, unsupported).
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// The silent abort: a handler raises it to stop the work below it; nothing is shown.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};
