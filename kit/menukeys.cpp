// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/menukeys.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

namespace kit {

namespace {

struct Caption {
    QString plain; // literal ampersands unescaped
    int key = -1;  // index into plain of the marked character, or -1
};

Caption parse(const QString& caption) {
    Caption out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) {
            ++i;
            if (caption[i] != QLatin1Char('&') && out.key < 0)
                out.key = static_cast<int>(out.plain.size());
        }
        out.plain += caption[i];
    }
    return out;
}

QString compose(const Caption& caption) {
    QString out;
    for (qsizetype i = 0; i < caption.plain.size(); ++i) {
        if (i == caption.key)
            out += QLatin1Char('&');
        if (caption.plain[i] == QLatin1Char('&'))
            out += QLatin1Char('&');
        out += caption.plain[i];
    }
    return out;
}

bool eligible(QChar upper) {
    return (upper >= QLatin1Char('0') && upper <= QLatin1Char('9')) ||
           (upper >= QLatin1Char('A') && upper <= QLatin1Char('Z'));
}

void applyTo(const QList<QAction*>& actions) {
    QStringList captions;
    QList<QAction*> items;
    for (QAction* action : actions) {
        if (action->isSeparator())
            continue;
        items.push_back(action);
        captions.push_back(action->text());
    }
    const QStringList keyed = assignAccessKeys(captions);
    for (qsizetype i = 0; i < items.size(); ++i) {
        items[i]->setText(keyed[i]);
        if (QMenu* sub = items[i]->menu())
            applyAccessKeys(sub);
    }
}

} // namespace

QStringList assignAccessKeys(const QStringList& captions) {
    QVector<Caption> items;
    for (const QString& caption : captions)
        items.push_back(parse(caption));

    QSet<QChar> taken;
    QVector<bool> served(items.size(), false);
    for (qsizetype i = 0; i < items.size(); ++i) {
        Caption& item = items[i];
        if (item.key < 0)
            continue;
        const QChar key = item.plain[item.key].toUpper();
        served[i] = !taken.contains(key);
        if (served[i])
            taken.insert(key);
        else
            item.key = -1;
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        Caption& item = items[i];
        if (served[i] || item.plain == QLatin1String("-"))
            continue;
        for (qsizetype c = 0; c < item.plain.size(); ++c) {
            const QChar upper = item.plain[c].toUpper();
            if (eligible(upper) && !taken.contains(upper)) {
                taken.insert(upper);
                item.key = static_cast<int>(c);
                break;
            }
        }
    }

    QStringList out;
    for (const Caption& item : items)
        out.push_back(compose(item));
    return out;
}

void applyAccessKeys(QMenuBar* bar) { applyTo(bar->actions()); }
void applyAccessKeys(QMenu* menu) { applyTo(menu->actions()); }

} // namespace kit
