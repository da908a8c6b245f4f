#pragma once

#include <QWidget>

class QSlider;

namespace halvane {

class AudioSettingsModel;
class SymbolView;
class ToggleSwitch;

// The "Audio" tab: ambient audio on or off and, while on, the live volume of the dive engine.
class AudioSettingsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int sliderSteps = 1000;

    explicit AudioSettingsView(AudioSettingsModel &model, QWidget *parent = nullptr);

    ToggleSwitch *audioToggle() const { return m_audio; }
    QWidget *volumeRow() const { return m_volumeRow; }
    QSlider *volumeSlider() const { return m_slider; }
    SymbolView *volumeSymbol() const { return m_symbol; }

private:
    void refresh();

    AudioSettingsModel &m_model;
    ToggleSwitch *m_audio;
    QWidget *m_volumeRow;
    QSlider *m_slider;
    SymbolView *m_symbol;
};

} // namespace halvane
