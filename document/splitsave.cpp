#include "document/splitsave.h"

#include "document/workfiles.h"
#include "platform/filereplace.h"
#include "platform/paths.h"
#include "platform/systemerror.h"

#include <QFileInfo>
#include <cerrno>

namespace {

bool targetTaken(const QString& target) { return QFileInfo::exists(target) || QFileInfo(target).isSymLink(); }

// The copies are files of the user's: each replaces its target only once every byte is
// written, so a failed copy leaves the user's file as it was, and only a regular file is
// replaced (platform/filereplace.h). Empty when the copy was made, else the message that
// says why not.
QString copyFile(const QString& source, const QString& target) {
    QString cause;
    return ReplaceWithFileCopy(source, target, cause) ? QString() : NotSavedText(target, cause);
}

// The working picture as it now is, once it was changed (see SplitAndSave).
QString saveWorkingBitmap(const TDocument& doc, const QString& target) {
    try {
        doc.WorkingImage.Bmp.SaveToFile(target);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception&) {
        return NotSavedText(target, SystemErrorText(ENOMEM));
    }
    return {};
}

} // namespace

QString SplitSaveExtension(const TLayer& element) {
    QString ext = QStringLiteral("bmp");
    if (element.CgType == fkJpeg)
        ext = QStringLiteral("jpg");
    if (element.MetaData == 1)
        ext = QStringLiteral("emf");
    if (element.HsPng == 1)
        ext = QStringLiteral("png");
    if (element.HsGif == 1)
        ext = QStringLiteral("gif");
    return ext;
}

std::optional<QString> SplitSaveTarget(const QString& folder, const QString& nameL, const QString& extension) {
    QString name = nameL;
    // Names read from a page's file may separate folders with "\" too.
    name = name.mid(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return std::nullopt;
    const QString base = ChangeFileExt(name, QString());
    if (base.isEmpty())
        return std::nullopt;
    return folder + base + QLatin1Char('.') + extension;
}

QStringList SplitAndSave(const TDocument& doc, const QString& workFolder, const QString& folder,
                         const TSplitSaveUi& ui) {
    // One entry per element; an empty entry matches an empty name, so unnamed elements
    // are never copied.
    QStringList copied(ElementCount);
    for (int k = 0; k <= LastLayer; ++k) {
        const TLayer& element = doc.Layers[k];
        if (element.LayerType != lkImage || (k >= 1 && element.Existence != 1))
            continue;
        if (copied.contains(element.FileNameL))
            continue;
        const QString ext = SplitSaveExtension(element);
        const std::optional<QString> target = SplitSaveTarget(folder, element.FileNameL, ext);
        if (!target)
            continue;
        // The working picture's changes are in its bitmap only, until it is put down or
        // saved; its Img0.bmp is the picture as loaded, or missing after a JPEG changed.
        const bool fromBitmap = k == 0 && doc.ImageModified == 1 && ext == QLatin1String("bmp");
        const QString source = ImgFileName(workFolder, k, QLatin1Char('.') + ext);
        if (!fromBitmap && !QFileInfo(source).isFile()) {
            ui.ShowError(source + QStringLiteral("が存在しません"));
            continue;
        }
        if (targetTaken(*target)) {
            // What is not a regular file (a folder, a FIFO, a device) is never replaced,
            // so the user is not asked.
            if (const QString refusal = ReplacementRefusal(*target); !refusal.isEmpty()) {
                ui.ShowError(NotSavedText(*target, refusal));
                continue;
            }
            const QString question = ExtractFileName(*target) + QStringLiteral("が重複しています。\r上書きしますか？");
            if (!ui.AskOverwrite(question))
                continue;
        }
        const QString failure = fromBitmap ? saveWorkingBitmap(doc, *target) : copyFile(source, *target);
        if (!failure.isEmpty()) {
            ui.ShowError(failure);
            continue;
        }
        copied[k] = element.FileNameL;
    }
    QStringList names;
    for (const QString& name : copied)
        if (!name.isEmpty())
            names.append(name);
    return names;
}

QString SplitSaveResultMessage(const QStringList& names) {
    return QString::number(names.size()) + QStringLiteral("枚の画像をコピーしました。\r") + names.join(QStringLiteral(" / "));
}
