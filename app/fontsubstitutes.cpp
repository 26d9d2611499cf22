/*
 * Maps the Windows Japanese face names, in both their full-width Japanese and Latin spellings, to
 * installed IPA faces. Installing registers each pair with QFont's substitution table, so text
 * drawn under a stored Windows face name uses the mapped face.
 */
#include "fontsubstitutes.h"

#include <QFont>

// Built once on first call; the UI Gothic names map to the proportional gothic face.
const std::vector<std::pair<QString, QString>>& JapaneseFontSubstitutes() {
    static const std::vector<std::pair<QString, QString>> faces{
        {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")},
        {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic")},
        {QStringLiteral("ＭＳ Ｐ明朝"), QStringLiteral("IPAPMincho")},
        {QStringLiteral("ＭＳ 明朝"), QStringLiteral("IPAMincho")},
        {QStringLiteral("ＭＳ ＵＩ Gothic"), QStringLiteral("IPAPGothic")},
        // The same faces under their Latin names, as English Windows stores them.
        {QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic")},
        {QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic")},
        {QStringLiteral("MS PMincho"), QStringLiteral("IPAPMincho")},
        {QStringLiteral("MS Mincho"), QStringLiteral("IPAMincho")},
        {QStringLiteral("MS UI Gothic"), QStringLiteral("IPAPGothic")},
    };
    return faces;
}

void InstallJapaneseFontSubstitutes() {
    for (const auto& [face, installed] : JapaneseFontSubstitutes())
        QFont::insertSubstitution(face, installed);
}
