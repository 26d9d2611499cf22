#include "placeholders.h"

std::int32_t WorkingElementKind() { return 0; }
bool WorkingElementVertical() { return false; }
TEditModeFacts WorkingElementFacts() {
    TEditModeFacts facts;
    facts.EditDataFileName = EditDataFileName;
    return facts;
}

void OpenImageFile(const QString&) {}
void OpenImageFiles(const QStringList&) {}
void OpenDroppedFiles(const QStringList&) {}

void RegisterFileFormat(const QString&, const QString&) {}

TPaper ParsePaperEntry(const QString& entry) {
    TPaper paper;
    if (entry == UserPaperEntry) {
        paper.PaperCode = QStringLiteral("DMPAPER_USER");
        paper.Name = entry;
        paper.Width = 0;
        paper.Height = 0;
        return paper;
    }
    QString s = entry.left(entry.size() - 2);
    const qsizetype x = s.lastIndexOf(QLatin1Char('x'));
    if (s.isEmpty() || x < 0)
        return paper;
    bool ok = false;
    paper.Height = s.mid(x + 1).toInt(&ok);
    if (!ok)
        return paper.Height = -1, paper;
    s.truncate(x);
    const qsizetype blank = s.lastIndexOf(QLatin1Char(' '));
    if (blank < 0)
        return paper;
    paper.Width = s.mid(blank + 1).toInt(&ok);
    if (!ok)
        return paper.Width = -1, paper;
    paper.Name = s.left(blank);
    return paper;
}

void ApplyPaperSize() {}
void BuildPageBackground() {}
QSize PageModelPixelSize() { return {794, 1123}; }

std::int32_t PercentToDpi(std::int32_t p) { return static_cast<std::int32_t>(100.0 / p * 100.0 * 0.96 + 0.5); }
std::int32_t DpiToPercent(std::int32_t d) { return static_cast<std::int32_t>(96.0 / d * 96.0 * 1.04167 + 0.5); }

void RenderWorkingElement() {}
void RecomposePage() {}
void DrawPreviewWindow() {}
void CreatePreviewWindow() {}
void ReleasePreviewWindow() {}
void FitPreviewToWindow() {}
void UpdateStatusBar() {}
