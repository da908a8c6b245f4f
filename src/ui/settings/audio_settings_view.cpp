/*
 * Builds the Audio tab: a switch row, a volume row with a slider and speaker symbol, and a
 * soundscape note. Widgets write straight to the model. The model's signals come back to refresh,
 * which sets every widget from the model, so the view keeps no state of its own.
 */
#include "ui/settings/audio_settings_view.h"

#include "ui/common/elided_label.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"
#include "ui/common/toggle_switch.h"
#include "ui/settings/audio_settings_model.h"
#include "ui/settings/settings_form.h"
#include "ui/settings/settings_section.h"

#include <QHBoxLayout>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace halvane {

AudioSettingsView::AudioSettingsView(AudioSettingsModel &model, QWidget *parent)
    : QWidget(parent), m_model(model), m_audio(new ToggleSwitch) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    layout->addWidget(form);

    SettingsSection *main = form->addSection();
    main->addRow(SettingsSection::toggleRow(QStringLiteral("Enable ambient audio"), m_audio));
    m_volumeRow = new QWidget;
    auto *row = new QHBoxLayout(m_volumeRow);
    row->setContentsMargins(SettingsSection::rowMargins());
    row->setSpacing(theme::standardSpacing);
    row->addWidget(new ElidedLabel(QStringLiteral("Volume"), theme::TextStyle::body, m_volumeRow));
    m_slider = new QSlider(Qt::Horizontal, m_volumeRow);
    // Integer positions 0…sliderSteps map linearly onto volumes 0…1.
    m_slider->setRange(0, sliderSteps);
    // The slider's filled part takes the palette's highlight: cyan, as the switches.
    theme::followAppearance(m_slider, [slider = m_slider] {
        QPalette tinted = slider->palette();
        tinted.setColor(QPalette::Highlight, theme::cyan(slider));
        slider->setPalette(tinted);
    });
    row->addWidget(m_slider, 1);
    m_symbol = new SymbolView(QString(), QColor(), 13, m_volumeRow);
    m_symbol->setHierarchy(theme::Hierarchy::secondary);
    m_symbol->setFixedWidth(m_symbol->sizeHint().width() + 6); // the widest speaker keeps the slider still
    row->addWidget(m_symbol);
    main->addRow(m_volumeRow);

    SettingsSection *soundscape = form->addSection(QStringLiteral("Soundscape"));
    auto *note = new QWidget;
    auto *noteColumn = new QVBoxLayout(note);
    noteColumn->setContentsMargins(SettingsSection::rowMargins());
    noteColumn->addWidget(SettingsSection::captionText(
        QStringLiteral("Brown noise is used for focus sessions - scientifically shown to be better for concentration "
                       "than white noise.")));
    soundscape->addRow(note);

    // Filled in before the connections are made, so the first setValue does not send the volume
    // back to the engine.
    refresh();
    connect(m_audio, &ToggleSwitch::clicked, &m_model, &AudioSettingsModel::setAudioEnabled);
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        // Continuous: every step reaches the engine while dragging.
        const double volume = double(value) / sliderSteps;
        // When refresh moves the slider, valueChanged still fires. The rounded model volume
        // already equals the position, so nothing is written back.
        if (std::lround(m_model.volume() * sliderSteps) != value)
            m_model.setVolume(volume);
    });
    connect(&m_model, &AudioSettingsModel::audioEnabledChanged, this, &AudioSettingsView::refresh);
    connect(&m_model, &AudioSettingsModel::volumeChanged, this, &AudioSettingsView::refresh);
}

void AudioSettingsView::refresh() {
    m_audio->setChecked(m_model.audioEnabled());
    // The volume row is hidden while audio is switched off.
    m_volumeRow->setVisible(m_model.audioEnabled());
    const int position = static_cast<int>(std::lround(m_model.volume() * sliderSteps));
    // Moves the slider only when the rounded volume differs, sparing a needless valueChanged.
    if (m_slider->value() != position)
        m_slider->setValue(position);
    m_symbol->setSymbol(m_model.volumeSymbol());
}

} // namespace halvane
