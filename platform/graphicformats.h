#pragma once
// The registry of picture formats: which picture class reads a file extension, and
// the description shown for it in the open dialog's filter. The built-in formats are
// registered from the start; the Susie plug-in list adds the extensions of its
// plug-ins (and may take one away again). Extensions are given without the dot and
// matched without regard to case.

#include "platform/graphic.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using TGraphicFactory = std::function<std::unique_ptr<TGraphic>()>;

struct TGraphicFormat {
    QString Extension;   // lower case, no dot: "jpg"
    QString Description; // "JPEG イメージファイル"
    TGraphicFactory Create;
};

// Registers (or replaces) the class of an extension. A later registration of an
// extension replaces the earlier one in place.
void RegisterGraphicFormat(const QString& extension, const QString& description, TGraphicFactory create);
void UnregisterGraphicFormat(const QString& extension);
// The format of an extension ("jpg", ".JPG" and "photo.jpg" all find JPEG), or
// nullopt when no class reads it.
std::optional<TGraphicFormat> FindGraphicFormat(const QString& extensionOrFileName);
// A new, empty picture of the class that reads the file's extension; nullptr when
// no class does.
std::unique_ptr<TGraphic> CreateGraphicFor(const QString& fileName);
// Every registered format in registration order.
std::vector<TGraphicFormat> GraphicFormats();

// The open dialog's filter in the class library's form, entries separated by "|":
// "すべて (*.jpg;*.jpeg;...)|*.jpg;*.jpeg;...|JPEG イメージファイル (*.jpg)|*.jpg|..."
QString GraphicFilter();
// The same filter in Qt's form ("すべて (*.jpg *.jpeg ...);;JPEG イメージファイル (*.jpg);;...").
QString QtFilterFromGraphicFilter(const QString& filter);
