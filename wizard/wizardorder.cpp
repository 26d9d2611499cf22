/*
 * Builds, writes back and looks up the wizard's image order, which lives in each layer's WzPrint.
 * BuildImageOrder turns whatever numbers the layers hold into a dense 0-based order and mirrors it
 * in WzOrder. CommitImageOrder copies the rows of WzOrder back into WzPrint. ElementAtOrder reads
 * WzPrint alone, so it sees only what was last built or committed.
 */
#include "wizard/wizardorder.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <vector>

QStringList BuildImageOrder(TLayerTable& layers, TWizardData& data) {
    // Reset first, so that entries past the last used image stay -1.
    data.WzOrder.fill(-1);
    std::vector<int> kept, fresh;
    for (int e = 0; e <= LastLayer; ++e) {
        TLayer& layer = layers[e];
        // Unused elements and used ones without a number both end at -1; only the used ones join
        // fresh.
        if (data[e].WzUsed != 1 || layer.WzPrint < 0) {
            // A number below -1 can only come from a damaged file; it means none.
            layer.WzPrint = -1;
            if (data[e].WzUsed == 1)
                fresh.push_back(e);
        } else {
            kept.push_back(e);
        }
    }
    // The stable sort keeps element order among equal numbers: elements 1, 2 and 5 with WzPrint 3,
    // 0 and 3 give 2, 1, 5.
    std::stable_sort(kept.begin(), kept.end(), [&](int a, int b) { return layers[a].WzPrint < layers[b].WzPrint; });
    QCollator collator(QLocale::system());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Folded first as well: a collator of the C locale would otherwise still tell case apart.
    std::stable_sort(fresh.begin(), fresh.end(), [&](int a, int b) {
        return collator.compare(layers[a].FileNameL.toCaseFolded(), layers[b].FileNameL.toCaseFolded()) < 0;
    });
    kept.insert(kept.end(), fresh.begin(), fresh.end());
    QStringList names;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const int e = kept[k];
        // Counting from 0 makes the numbers dense: kept 2, 1, 5 plus fresh 4 get WzPrint 0, 1, 2,
        // 3.
        layers[e].WzPrint = std::int32_t(k);
        data.WzOrder[k] = e;
        names.append(layers[e].FileNameL);
    }
    return names;
}

void CommitImageOrder(TLayerTable& layers, const TWizardData& data, int rows) {
    // Clamped so that k stays inside WzOrder; zero or negative rows write nothing.
    const int count = std::clamp(rows, 0, ElementCount);
    for (int e = 0; e <= LastLayer; ++e) {
        if (data[e].WzUsed != 1)
            continue;
        // A used element missing from the first rows keeps its previous WzPrint.
        for (int k = 0; k < count; ++k) {
            if (data.WzOrder[std::size_t(k)] == e) {
                layers[e].WzPrint = k;
                break;
            }
        }
    }
}

int ElementAtOrder(const TLayerTable& layers, int k) {
    for (int e = 0; e <= LastLayer; ++e)
        if (layers[e].WzPrint == k)
            return e;
    return -1;
}
