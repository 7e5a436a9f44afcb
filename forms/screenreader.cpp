// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/screenreader.h"

#include "forms/meterbinding.h"
#include "forms/speechturns.h"
#include "forms/unit1.h"
#include "forms/unit2.h"
#include "forms/unit3.h"

#include "kit/accessible.h"
#include "kit/afterevent.h"
#include "kit/image.h"
#include "kit/label.h"
#include "meter/ranges.h"
#include "meter/spoken.h"
#include "platform/screenreader.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

const QString kPurpose = QStringLiteral("Podczas pomiaru trzymaj kursor myszy na tym polu.");

// What the program says unasked, each of its own kind: the newest of a kind replaces one
// of that kind still waiting.
enum class News { Reading, Range, Pointer };

// "100kHz" as said: "100 kHz".
QString spokenResolution(const char* resolution) {
    QString text = QString::fromUtf8(resolution);
    const qsizetype unit = text.indexOf(QRegularExpression(QStringLiteral("[^0-9,]")));
    return unit < 0 ? text : text.insert(unit, QLatin1Char(' '));
}

// The reading as a person says it; for a display with no figure, that there is none.
QString readingNow(const DisplayReading& reading) {
    const std::string aloud = meter::ReadingAloud(reading.shown());
    return aloud == meter::kBlankGateAloud ? QStringLiteral("brak odczytu")
                                           : QString::fromStdString(aloud);
}

// Screen readers that refresh what they show of a text only when it is editable are given
// the field's line as editable text: they speak a change of it only when a key seems to
// have made it (pasted, a Ctrl command, typed with echo by character on), and refresh
// braille for the rest. Others, which refresh any text, get it as plain text: they would
// take a change of editable text after Enter or Tab for the key's doing and speak it.
bool editableLine = false;

bool pointerOnField(const QWidget* field) {
    return field->isVisible() && field->rect().contains(field->mapFromGlobal(QCursor::pos()));
}

// The target field as assistive technology sees it: a client area named by the form,
// described by the reading and range of the moment and the field's purpose, with one
// line of text no key changes, the reading, the range and where the pointer is, which a
// braille display keeps showing while the field has the focus. A screen reader speaks none
// of the line unasked, so the program's voice says nothing twice.
class FieldInterface : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    FieldInterface(QWidget* field, TForm1& form)
        : QAccessibleWidget(field, QAccessible::Client), m_form(form) {}

    static QString line(TForm1& form) {
        const DisplayReading reading = MeterBinding(form).reading();
        return QStringLiteral("%1, zakres %2, %3")
            .arg(readingNow(reading), QString::fromUtf8(reading.range->caption),
                 pointerOnField(form.Image14) ? QStringLiteral("kursor na polu")
                                              : QStringLiteral("kursor poza polem"));
    }

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Description)
            return QAccessibleWidget::text(t);
        // A screen reader that refreshes the editable line shows the description beside
        // it, as it was when first asked: the reading and range are left to the line.
        if (editableLine)
            return kPurpose;
        const DisplayReading reading = MeterBinding(m_form).reading();
        return QStringLiteral("%1, zakres %2. %3")
            .arg(readingNow(reading), QString::fromUtf8(reading.range->caption), kPurpose);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = editableLine;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The line, read only, with no caret or selection of its own.
    QString text(int startOffset, int endOffset) const override {
        return line(m_form).mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(line(m_form).size()); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    // The line is not drawn: each of its characters stands for the whole field, so that a
    // screen reader that moves the pointer to a character moves it onto the field.
    QRect characterRect(int offset) const override {
        if (offset < 0 || offset >= characterCount())
            return {};
        return QRect(widget()->mapToGlobal(QPoint(0, 0)), widget()->size());
    }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    TForm1& m_form;
};

QAccessibleInterface* fieldInterface(const QString& key, QObject* object) {
    if (key != QLatin1String("kit::Image"))
        return nullptr;
    auto* image = static_cast<QWidget*>(object);
    auto* form = qobject_cast<TForm1*>(image->window());
    return form && form->Image14 == image ? new FieldInterface(image, *form) : nullptr;
}

// Speaks each gate's reading when it differs from the last one spoken, each range
// command with its resolution, and the pointer coming onto the target field or leaving
// it. While a screen reader is on, the program's own voice says them, which the screen
// reader's stopping at each press does not cut; otherwise a notice in the main window.
class Announcer : public QObject {
public:
    explicit Announcer(TForm1& form)
        : QObject(&form), m_form(form), m_notice(new kit::Notice(form.StatusBar1)),
          m_reader(new platform::ScreenReader(this)), m_voice(new VoiceTurns(this)) {
        m_pointerCheck.setSingleShot(true);
        connect(&m_pointerCheck, &QTimer::timeout, this, &Announcer::pointerSettled);
        // Crossings of the field's edge are the field's own events.
        form.Image14->installEventFilter(this);
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &Announcer::activeChanged);
        // The answer takes a moment and the first one may come before the program has
        // joined the accessibility bus; the first words should not wait for it, nor be
        // given to the notice because it came late. It is asked as assistive technology
        // comes on and each second after that until a screen reader is found, for a few
        // seconds at most; later it is asked with the news.
        m_readerCheck.setInterval(kReaderCheckMs);
        connect(&m_readerCheck, &QTimer::timeout, this, [this] {
            if (m_reader->on() || ++m_readerChecks >= kReaderChecks)
                m_readerCheck.stop();
        });
        m_reader->onEditableTextOnlyChanged([this] { editableChanged(); });
        kit::whileAssistiveTechnology(this, [this](bool listening) {
            m_readerChecks = 0;
            if (listening && !m_reader->on())
                m_readerCheck.start();
            else
                m_readerCheck.stop();
        });
    }

    // The reading cells were drawn; once the handler that drew both is done, the display
    // holds the new reading. A gate closes when its input is in, which may be a beat
    // after the timer's tick, so the tick itself is not the moment.
    void readingDrawn() { m_readingShown.request(); }

    void readingShown() {
        if (!m_form.isActiveWindow())
            return;
        const QString aloud = readingAloud();
        // A reading held back by earlier words until it was stale was not said; if the
        // gate after it shows the same, that is said now.
        if (aloud != m_last || aloud == m_voice->unsaid(static_cast<int>(News::Reading)))
            say(aloud, News::Reading, kReadingFreshMs);
        m_last = aloud;
    }

    // A screen reader presents the active window. Readings are news only while the
    // meter's own window is active; elsewhere they would cut into what the user reads
    // there, Help or About, and one still waiting to be said when another window comes to
    // the front is not said.
    void activeChanged() {
        if (!m_form.isActiveWindow())
            m_voice->drop(static_cast<int>(News::Reading));
    }

    // The field's line may have changed: once the current event is handled it is worked
    // out again and, when it differs from the last one told, assistive technology is told
    // of it as one replacement of the whole line, so that no reader finds it empty.
    // While nobody listens, the next line told starts from nothing.
    void lineChanged() { m_lineTold.request(); }

    void tellLine() {
        if (!QAccessible::isActive()) {
            m_told.clear();
            return;
        }
        const QString now = FieldInterface::line(m_form);
        if (now == m_told)
            return;
        QAccessibleTextUpdateEvent event(m_form.Image14, 0, std::exchange(m_told, now), now);
        QAccessible::updateAccessibility(&event);
    }

    void editableChanged() {
        editableLine = m_reader->editableTextOnly();
        if (!QAccessible::isActive())
            return;
        QAccessible::State changed;
        changed.editable = true;
        QAccessibleStateChangeEvent event(m_form.Image14, changed);
        QAccessible::updateAccessibility(&event);
    }

    // A range command; said once the event that chose it is handled.
    void rangeChosen() {
        // The display shows the same count in the new unit at once; the next reading
        // spoken is the next that differs from it, so the range is not cut short. A
        // reading in the old unit still waiting to be said no longer holds.
        m_last = readingAloud();
        m_voice->drop(static_cast<int>(News::Reading));
        m_rangeShown.request();
    }

    // Said the same whichever way the range came, and whether a signal runs or not: a
    // screen reader presents the field again after a menu only when nothing else keeps
    // it busy, and after a key or a toolbar button not at all.
    void rangeShown() {
        const meter::RangeSpec& range = *MeterBinding(m_form).reading().range;
        say(QStringLiteral("Zakres %1, rozdzielczość %2")
                .arg(QString::fromUtf8(range.caption), spokenResolution(range.resolution)),
            News::Range);
    }

protected:
    // The pointer crossed the field's edge, or a window or list came over it; a moment
    // later, where it rests is news if that differs from what was said last.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
            m_pointerCheck.start(kPointerSettleMs);
        return false;
    }

private:
    static constexpr int kPointerSettleMs = 250;
    static constexpr int kReaderCheckMs = 1000;
    static constexpr int kReaderChecks = 10;
    // A reading is said within half a second of the display showing it, or not at all:
    // one held back longer by the words before it gives way to the next gate's. The
    // speech server takes up to a quarter second more to start the sound.
    static constexpr int kReadingFreshMs = 250;

    QString readingAloud() const {
        return QString::fromStdString(meter::ReadingAloud(MeterBinding(m_form).reading().shown()));
    }

    void pointerSettled() {
        const bool on = pointerOnField(m_form.Image14);
        if (on == m_pointerOn)
            return;
        m_pointerOn = on;
        lineChanged();
        if (m_reader->on())
            say(on ? QStringLiteral("Kursor na polu") : QStringLiteral("Kursor poza polem"),
                News::Pointer);
    }

    void say(const QString& text, News kind, int freshForMs = -1) {
        if (!(m_reader->on() && m_voice->say(text, static_cast<int>(kind), freshForMs)))
            m_notice->say(text);
    }

    TForm1& m_form;
    kit::Notice* m_notice;
    platform::ScreenReader* m_reader;
    VoiceTurns* m_voice;
    QTimer m_pointerCheck;
    QTimer m_readerCheck;
    int m_readerChecks = 0;
    bool m_pointerOn = false;
    // A start with no presses is silent: its first reading is the one a user expects.
    QString m_last = QStringLiteral("0 Hz");
    QString m_told;
    kit::AfterEvent m_readingShown{this, [this] { readingShown(); }};
    kit::AfterEvent m_rangeShown{this, [this] { rangeShown(); }};
    kit::AfterEvent m_lineTold{this, [this] { tellLine(); }};
};

} // namespace

void MakeMainWindowAccessible(TForm1& form) {
    // The display's frame, with its face and every cell inside it.
    kit::setAccessibleReadout(form.Panel1, QAccessible::StaticText, [&form] {
        return QString::fromStdString(meter::SpokenReading(MeterBinding(form).reading().shown()));
    });
    [[maybe_unused]] static const bool fieldInstalled =
        (QAccessible::installFactory(fieldInterface), true);
    form.Image14->setAccessibleName(QStringLiteral("Pole pomiarowe"));
    // An interface made for the field before its own was installed is dropped.
    if (QAccessible::isActive())
        QAccessible::deleteAccessibleInterface(
            QAccessible::uniqueId(QAccessible::queryAccessibleInterface(form.Image14)));

    // Runs after the form's own handlers, which were connected first.
    auto* announcer = new Announcer(form);
    for (kit::Image* cell : {form.Image3, form.Image4}) {
        QObject::connect(cell, &kit::Image::pictureChanged, announcer, &Announcer::readingDrawn);
        QObject::connect(cell, &kit::Image::pictureChanged, announcer, &Announcer::lineChanged);
    }
    const MeterBinding binding(form);
    for (const meter::RangeSpec& range : meter::kRanges) {
        QToolButton* button = binding.buttonOf(range.button);
        QObject::connect(button, &QToolButton::clicked, announcer, &Announcer::rangeChosen);
        QObject::connect(button, &QAbstractButton::toggled, announcer, &Announcer::lineChanged);
    }
    for (QAction* item : form.Zakres1->actions())
        QObject::connect(item, &QAction::triggered, announcer, &Announcer::rangeChosen);

    // A screen reader presents the object with the focus, and repeats it when asked
    // where the user is; the field tells where the pointer goes.
    kit::whileAssistiveTechnology(form.Image14, [field = form.Image14](bool listening) {
        field->setFocusPolicy(listening ? Qt::StrongFocus : Qt::NoFocus);
        if (listening)
            field->setFocus();
    });
}

void MakeAboutWindowAccessible(TForm2& form) {
    // Orca 43 reads every label of an alert when it comes up; of a dialog, only those of
    // three words or more, which would leave out the name, version and figures. Orca 48
    // keeps to three words or more in an alert too, and reads its description instead
    // when it has one: the labels in reading order, as Orca 43 reads them, which Orca 43
    // leaves unread while it finds labels.
    kit::setAccessibleRole(&form, QAccessible::AlertMessage, [&form] {
        QList<kit::Label*> labels = form.findChildren<kit::Label*>();
        std::sort(labels.begin(), labels.end(), [](const QWidget* a, const QWidget* b) {
            return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
        });
        QStringList texts;
        for (const kit::Label* label : labels)
            if (!label->isHidden() && !label->caption().isEmpty())
                texts << label->caption();
        return texts.join(QLatin1Char(' '));
    });
}

void MakeHelpWindowAccessible(TForm3& form) {
    // A dialog with no labels of its own is read with its description when it comes up.
    kit::setAccessibleRole(&form, QAccessible::Dialog,
                           [memo = form.Memo1] { return memo->toPlainText(); });
    // The text takes the focus and its caret, so that a screen reader reads it by line
    // and by word with the ordinary keys.
    kit::whileAssistiveTechnology(form.Memo1, [&form](bool listening) {
        form.Memo1->setFocusPolicy(listening ? Qt::StrongFocus : Qt::ClickFocus);
        (listening ? static_cast<QWidget*>(form.Memo1) : form.Button1)->setFocus();
    });
}
