#pragma once
// The main window and composition root: it owns the controls, the MIDI ports,
// the MIDI file component and the sound-file player, and wires each control's
// event to its handler behind one error guard. The layout's control names
// (Text3, Command10, ...) appear only in findControls, which finds each
// control once and hands it to its subsystem under the name of what it is for.
// GUI thread only.
#include <memory>

#include <QHash>
#include <QMainWindow>
#include <QSocketNotifier>

#include "app/live/channel_strips.h"
#include "app/live/controllers_through.h"
#include "app/live/device_watch.h"
#include "app/live/input_pump.h"
#include "app/live/output_volume.h"
#include "app/live/port_control.h"
#include "app/media/file_panel.h"
#include "app/media/player_mode.h"
#include "app/media/recorder.h"
#include "app/presets/capo_control.h"
#include "app/presets/hands_free_tuning.h"
#include "app/presets/instrument_choice.h"
#include "app/presets/tuning_preset_choice.h"
#include "app/shell/midi_monitor.h"
#include "app/shell/setup_control.h"
#include "app/shell/status_report.h"
#include "app/shell/tips_controller.h"
#include "engine/live/device_catalog.h"
#include "engine/live/eventfd_wakeup.h"
#include "engine/live/midi_ports.h"
#include "engine/live/recording_state.h"
#include "engine/media/midi_file.h"
#include "engine/media/midi_file_sink.h"
#include "engine/media/sound_player.h"

namespace corvala::shell {

class Form1 : public QMainWindow {
    Q_OBJECT
  public:
    // The window uses the devices of catalog; the tip window reads its tips
    // and keeps its position where places says.
    explicit Form1(live::DeviceCatalog& catalog, TipPlaces places = TipPlaces::ofRunningProgram());
    ~Form1() override;

    // Start-up: puts the window into its starting state, fills the lists,
    // shows the window and opens both ports; then opens setupFile, or the last
    // setup when the player asked to start with it.
    void startUp(const QString& setupFile = {});
    // The window is being closed: stop and close the ports.
    void shutDown();
    // File menu "Exit": ends the program at once.
    void exitNow();

    // A control by its object name, e.g. control<TextBox>("Text1(3)"), for
    // tests and tools; nullptr when there is none of that name and kind. The
    // window itself finds its controls once, through requireControl.
    template <class T> T* control(const QString& name) const {
        return qobject_cast<T*>(controls_.value(name));
    }

    live::MidiInputPort MIDIInput1;
    live::MidiOutputPort MIDIOutput1;
    media::MidiFile Midifile1;
    std::unique_ptr<media::SoundPlayer> FXSnd1;
    live::RecordingState recording;

    live::ChannelStrips& strips() { return *strips_; }
    live::InputPump& pump() { return *pump_; }
    live::PortControl& ports() { return *ports_; }
    presets::InstrumentChoice& instruments() { return *instruments_; }
    media::FilePanel& filePanel() { return *panel_; }
    TipWindowHost& tips() { return tips_; }
    SetupControl& setups() { return *setups_; }
    media::Recorder& recorder() { return *recorder_; }
    media::PlayerMode& playerMode() { return *player_; }
    void hideFilePanel() { panel_->hideFilePanel(); }
    StatusLine& statusLine() { return *statusLine_; }
    live::DeviceWatch& devices() { return *devices_; }
    StatusReport& status() { return *status_; }
    // View menu "MIDI Monitor": shows the monitor, made at the first use.
    MidiMonitor& showMonitor();

  protected:
    void closeEvent(QCloseEvent* e) override;
    // Page Up and Page Down that no control took step the tuning list.
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    // Every control the window wires, under what it is for.
    struct Controls {
        media::FilePanelControls filePanel;
        live::StripControls strips;
        live::PortControls ports;
        media::PlayerControls player;
        media::RecorderControls recorder;
        presets::CapoControls capo;
        presets::InstrumentControls instruments;
        DropDownList* presetList = nullptr;
        Frame* inputFrame = nullptr;  // "MIDI In"
        Frame* volumeFrame = nullptr; // "L/R Volume"
        Button* capoReset = nullptr;
        Button* capoUp = nullptr;
        Button* capoDown = nullptr;
        Button* play = nullptr;         // the main Play button
        Button* open = nullptr;         // the player frame's Open
        Button* playerPlay = nullptr;   // the player frame's Play
        Button* playerStop = nullptr;   // the player frame's Stop
        Button* playerReturn = nullptr; // the player frame's Return
    };
    // Finds every control by its name in the layout; a name that is missing
    // or of another kind throws corvala::Error naming it.
    Controls findControls() const;
    void buildMenus();
    void buildHandlers();
    void wireEvents();
    void buildKeys();
    // The tuning list's next (+1) or previous (-1) entry, chosen as a click would.
    void stepPreset(int step);
    // Sets a list's entries from the port's devices (output ids from -1).
    void fillDeviceList(DropDownList* list, bool outputs);

    // The menu items the setups read and set.
    struct MenuItems {
        QMenu* recentSetups = nullptr;
        QAction* startWithLastSetup = nullptr;
        QAction* controllersThrough = nullptr;
        std::array<QAction*, 17> tuningChangeChannel{}; // Off, 1..16
    };

    live::DeviceCatalog& catalog_;
    QHash<QString, QWidget*> controls_;
    MenuItems menu_;
    Controls ui_;
    TipWindowHost tips_;
    bool exiting_ = false;
    media::MidiFileSink sink_;
    live::EventFdWakeup wakeup_;
    std::unique_ptr<QSocketNotifier> wakeNotifier_;
    std::unique_ptr<live::ChannelStrips> strips_;
    std::unique_ptr<live::InputPump> pump_;
    std::unique_ptr<live::PortControl> ports_;
    std::unique_ptr<live::OutputVolume> volume_;
    std::unique_ptr<media::FilePanel> panel_;
    std::unique_ptr<media::PlayerMode> player_;
    std::unique_ptr<media::Recorder> recorder_;
    std::unique_ptr<presets::TuningPresetChoice> presets_;
    std::unique_ptr<presets::CapoControl> capo_;
    std::unique_ptr<presets::InstrumentChoice> instruments_;
    StatusLine* statusLine_ = nullptr;
    MidiMonitor* monitor_ = nullptr; // a window of its own, owned as a child
    std::unique_ptr<live::DeviceWatch> devices_;
    std::unique_ptr<StatusReport> status_;
    std::unique_ptr<live::ControllersThrough> through_;
    std::unique_ptr<presets::HandsFreeTuning> handsFree_;
    std::unique_ptr<SetupControl> setups_;
};

} // namespace corvala::shell
