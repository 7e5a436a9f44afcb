#include "forms/screenreader.h"

#include "forms/meterbinding.h"
#include "forms/unit1.h"
#include "forms/unit2.h"
#include "forms/unit3.h"

#include "art/patterns.h"
#include "kit/accessible.h"
#include "kit/image.h"
#include "meter/ranges.h"
#include "meter/spoken.h"

#include <QPlainTextEdit>

#include <utility>

std::string DisplayShows(const TForm1& form) {
    const kit::Image* positions[] = {form.Image1, form.Image2, form.Image3,
                                     form.Image4, form.Image5, form.Image6,
                                     form.Image7, form.Image8, form.Image9};
    // Later overlays lie above earlier ones; a shown overlay hides the cell below it.
    const std::pair<const kit::Image*, int> overlays[] = {
        {form.Image10, 6}, {form.Image11, 6}, {form.Image12, 4}, {form.Image13, 5}};
    for (const auto& [overlay, position] : overlays)
        if (!overlay->isHidden())
            positions[position] = overlay;
    std::string shown;
    for (const kit::Image* cell : positions) {
        const art::CellReading* reading = art::readCellPicture(cell->picture());
        shown += cell->picture().isNull() ? ' ' : reading ? reading->shows : '?';
    }
    return shown;
}

namespace {

// Speaks each gate's reading when it differs from the last one spoken, and each range
// command, through a notice in the main window.
class Announcer : public QObject {
public:
    explicit Announcer(TForm1& form)
        : QObject(&form), m_form(form), m_notice(new kit::Notice(form.StatusBar1)) {}

    // The reading cells were drawn; once the handler that drew both is done, the display
    // holds the new reading. A gate closes when its input is in, which may be a beat
    // after the timer's tick, so the tick itself is not the moment.
    void readingDrawn() {
        if (m_pending)
            return;
        m_pending = true;
        QMetaObject::invokeMethod(this, &Announcer::readingShown, Qt::QueuedConnection);
    }

    void readingShown() {
        m_pending = false;
        // Readings are news only in the meter's own window; elsewhere they would cut into
        // what the user is reading there.
        if (!m_form.isActiveWindow())
            return;
        const QString aloud = QString::fromStdString(meter::ReadingAloud(DisplayShows(m_form)));
        if (aloud != m_last)
            m_notice->say(aloud);
        m_last = aloud;
    }

    void rangeChosen() {
        const MeterBinding binding(m_form);
        for (const meter::RangeSpec& range : meter::kRanges)
            if (binding.buttonOf(range.button)->isChecked())
                m_notice->say(QStringLiteral("Zakres ") + QString::fromUtf8(range.caption));
        // The display shows the same count in the new unit at once; the next reading
        // spoken is the next that differs from it, so the range is not cut short.
        m_last = QString::fromStdString(meter::ReadingAloud(DisplayShows(m_form)));
    }

private:
    TForm1& m_form;
    kit::Notice* m_notice;
    // A start with no presses is silent: its first reading is the one a user expects.
    QString m_last = QStringLiteral("0 Hz");
    bool m_pending = false;
};

} // namespace

void MakeMainWindowAccessible(TForm1& form) {
    // The display's frame, with its face and every cell inside it.
    kit::setAccessibleReadout(form.Panel1, QAccessible::StaticText, [&form] {
        return QString::fromStdString(meter::SpokenReading(DisplayShows(form)));
    });
    form.Image14->setAccessibleName(QStringLiteral("Pole pomiarowe"));
    form.Image14->setAccessibleDescription(
        QStringLiteral("Podczas pomiaru trzymaj kursor myszy na tym polu."));

    // Runs after the form's own handlers, which were connected first.
    auto* announcer = new Announcer(form);
    for (kit::Image* cell : {form.Image3, form.Image4})
        QObject::connect(cell, &kit::Image::pictureChanged, announcer, &Announcer::readingDrawn);
    const MeterBinding binding(form);
    for (const meter::RangeSpec& range : meter::kRanges)
        QObject::connect(binding.buttonOf(range.button), &QToolButton::clicked, announcer,
                         &Announcer::rangeChosen);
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
    // A screen reader reads every label of an alert when it comes up; of a dialog, only
    // those of three words or more, which would leave out the name, version and figures.
    kit::setAccessibleRole(&form, QAccessible::AlertMessage);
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
