/*
 * Builds the main window and joins the program's parts. The constructor builds the control tree
 * from the layout table and looks every named control up once into ui_. Then, in order, it builds
 * the menus, the handler objects, the signal connections and the keyboard chain. Handler objects
 * get the controls they drive from ui_ and reach MIDI through MIDIInput1, MIDIOutput1 and the
 * shared recording. MIDI input arrives on a device thread that only wakes a socket notifier, and
 * the pump drains it on the GUI thread. startUp must follow construction to fill the lists, open
 * devices and apply a setup. Closing, directly or through exitNow, goes through closeEvent.
 */
#include "app/shell/form1.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QMenuBar>
#include <QScreen>

#include "app/shell/about_box.h"
#include "app/shell/control_tree.h"
#include "app/shell/window_focus.h"
#include "core/guard.h"
#include "core/midi.h"
#include "engine/media/file_player.h"
#include "widgets/controls.h"
#include "widgets/pictures.h"
#include "widgets/window_palette.h"

namespace corvala::shell {

namespace {

// Runs one handler behind the event-boundary guard: a failure ends the
// handler with one log line and the program goes on.
template <class F> auto handler(const char* name, F f) {
    // The lambda holds copies of name and f, so it outlives the call that made it; name must point
    // to text that lives as long as the connection, as the literals here do.
    return [name, f] { guarded(name, f); };
}

// Finds the layout's controls by name; a missing name or a wrong kind throws
// corvala::Error naming the control.
class ControlFinder {
  public:
    // The finder holds only a reference to the hash, so it must not outlive controls_;
    // findControls uses it as a local.
    explicit ControlFinder(const QHash<QString, QWidget*>& controls) : controls_(controls) {}
    // The control name, or element index of the group name.
    template <class T> T* get(const char* name, int index = -1) const {
        // e.g. get<TextBox>("Text1", 2) looks up "Text1(2)" and throws if that name is missing or
        // is not a TextBox.
        return requireControl<T>(controls_, controlName(name, index));
    }

  private:
    const QHash<QString, QWidget*>& controls_;
};

} // namespace

Form1::Form1(live::DeviceCatalog& catalog, TipPlaces places)
    : MIDIInput1(catalog), MIDIOutput1(catalog), catalog_(catalog), tips_(std::move(places)),
      sink_(Midifile1) {
    initPictures();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Corvala"));
    setWindowIcon(QIcon(QStringLiteral(":/pictures/icon.png")));
    // With CustomizeWindowHint, only the hints named appear, so the title bar has no maximise
    // button; the size is also fixed at the end of the constructor.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(layoutFont(Font::Window));
    // The window's colours do not follow the desktop theme: its controls
    // carry colours of their own that the theme's text colours could hide.
    setPalette(windowPalette());

    // Made before the controls; the same object is later handed to SetupParts and StatusReport.
    soundFonts_ = std::make_unique<live::SoundFontChoice>(catalog.find<live::SynthBackend>(), this);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    // Controls are placed absolutely inside the client from the layout table, so the client keeps
    // the layout's size in pixels.
    client->setFixedSize(px(kClientWidth), px(kClientHeight));
    QPalette pal = client->palette();
    // This colour shows wherever no control covers the panel.
    pal.setColor(QPalette::Window, QColor(64, 0, 64));
    client->setPalette(pal);
    client->setAutoFillBackground(true);
    setCentralWidget(client);
    controls_ = buildControlTree(client);
    // Must follow buildControlTree; a name missing from the table throws here and ends
    // construction. The player's lambda below reads the output list's text at each call, so the
    // player follows later choices of output; the list is only filled in startUp.
    ui_ = findControls();
    // The player uses the output device chosen in the output list.
    FXSnd1 = std::make_unique<media::FilePlayer>(
        catalog, [this] { return ui_.ports.outputList->currentText().toStdString(); });

    // The status line sits under the panel, which keeps its place and size;
    // placed in resizeEvent.
    statusLine_ = new StatusLine(this);

    // The menus come first: buildHandlers puts several menu_ actions into SetupParts. The menu
    // lambdas dereference setups_, presets_, through_ and the others only when triggered, after
    // buildHandlers has created them.
    buildMenus();
    // wireEvents and buildKeys call into the handler objects made here, so they must come after
    // it.
    buildHandlers();
    wireEvents();
    buildKeys();
    // The file panel starts in the current working directory.
    ui_.filePanel.driveList->showDriveOf(QDir::currentPath());
    ui_.filePanel.folderList->setPath(QDir::currentPath());
    // The width is the client's alone; the height adds the menu bar's hinted height and the status
    // line's fixed height to the client's.
    setFixedSize(px(kClientWidth),
                 px(kClientHeight) + menuBar()->sizeHint().height() + StatusLine::kHeight);
}

Form1::~Form1() {
    // The input's handlers use the pump, the output and the wake-up, which
    // are gone before the input's own destructor runs.
    guarded("closing the input", [this] { MIDIInput1.close(); });
    // The wake handler captures this, so it is emptied before any member it reaches is destroyed.
    MIDIInput1.setWakeHandler({});
}

void Form1::buildMenus() {
    QMenuBar* bar = menuBar();
    // The menu bar takes the application font and the desktop theme instead of the window's bold
    // layout font and fixed palette.
    bar->setFont(QApplication::font());
    followDesktopTheme(bar);
    // The name goes on both the menu and its menu action, so either one can be found by the same
    // object name.
    auto addMenu = [&](const char* name, const char* caption) {
        QMenu* m = bar->addMenu(QString::fromLatin1(caption));
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        return m;
    };
    auto addItem = [&](QMenu* menu, const char* name, const char* caption, QKeySequence keys = {}) {
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(keys);
        return a;
    };
    QMenu* file = addMenu("mnuFile", "&File");
    // setups_ is only dereferenced when the item is triggered, by which time buildHandlers has
    // created it.
    connect(addItem(file, "mnuOpenSetup", "&Open Setup…"), &QAction::triggered, this,
            handler("openSetup", [this] { setups_->openSetup(); }));
    connect(addItem(file, "mnuSaveSetup", "&Save Setup…"), &QAction::triggered, this,
            handler("saveSetup", [this] { setups_->saveSetup(); }));
    menu_.recentSetups = file->addMenu(QStringLiteral("&Recent Setups"));
    menu_.recentSetups->setObjectName(QStringLiteral("mnuRecentSetups"));
    menu_.recentSetups->menuAction()->setObjectName(QStringLiteral("mnuRecentSetups"));
    menu_.startWithLastSetup = addItem(file, "mnuStartWithLastSetup", "Start with the &last setup");
    menu_.startWithLastSetup->setCheckable(true);
    // triggered fires only on a user's choice, not on setChecked, so startUp can show the stored
    // choice without writing it back.
    connect(menu_.startWithLastSetup, &QAction::triggered, this, [this](bool on) {
        // A choice that cannot be kept is not shown as made.
        guarded("keeping the start-up choice", [&] {
            // A failed write puts the check back to its state before the click.
            if (!setups_->setStartWithLast(on)) menu_.startWithLastSetup->setChecked(!on);
        });
    });
    menu_.startAsLeft = addItem(file, "mnuStartAsLeft", "Start as I le&ft it");
    menu_.startAsLeft->setCheckable(true);
    connect(menu_.startAsLeft, &QAction::triggered, this, [this](bool on) {
        guarded("keeping the start-up choice", [&] {
            if (!exitState_->setOn(on)) menu_.startAsLeft->setChecked(!on);
        });
    });
    file->addSeparator();
    connect(addItem(file, "mnuSaveTuning", "Save &Tuning As…"), &QAction::triggered, this,
            handler("saveTuningAs", [this] { presets_->saveTuningAs(); }));
    connect(addItem(file, "mnuRemoveTuning", "Re&move Tuning…"), &QAction::triggered, this,
            handler("removeTuning", [this] { presets_->removeTuning(); }));
    file->addSeparator();
    menu_.controllersThrough = addItem(file, "mnuPassControllers", "Pass &Bends and Controllers");
    menu_.controllersThrough->setCheckable(true);
    // toggled, unlike triggered, also fires when the check is set by code, so a setup that checks
    // this item also turns the pass-through on.
    connect(menu_.controllersThrough, &QAction::toggled, this,
            [this](bool on) { guarded("passing controllers", [&] { through_->set(on); }); });
    QMenu* channels = file->addMenu(QStringLiteral("Tuning &Change Channel"));
    channels->setObjectName(QStringLiteral("mnuTuningChannel"));
    channels->menuAction()->setObjectName(QStringLiteral("mnuTuningChannel"));
    auto* channelGroup = new QActionGroup(channels);
    // Actions 0 to kChannels: 0 is Off and c is channel c, so tuningChangeChannel needs
    // kChannels+1 entries, indexed by c. The action group keeps exactly one checked; Off starts
    // checked.
    for (int c = 0; c <= midi::kChannels; ++c) {
        QAction* a = channels->addAction(c == 0 ? QStringLiteral("Off") : QString::number(c));
        a->setObjectName(QStringLiteral("mnuTuningChannel%1").arg(c));
        a->setCheckable(true);
        a->setChecked(c == 0);
        channelGroup->addAction(a);
        connect(a, &QAction::toggled, this, [this, c](bool on) {
            // Checking one action also unchecks the previous one, which emits toggled(false); only
            // the newly checked action calls setChannel.
            if (on) handsFree_->setChannel(c);
        });
        menu_.tuningChangeChannel[static_cast<size_t>(c)] = a;
    }
    menu_.playAlong = addItem(file, "mnuPlayAlong", "&Play Along");
    menu_.playAlong->setCheckable(true);
    connect(menu_.playAlong, &QAction::toggled, this,
            [this](bool on) { player_->setPlayAlong(on); });
    connect(addItem(file, "mnuFootControls", "&Foot Controls…"), &QAction::triggered, this,
            handler("showFootControls", [this] { showFootControls(); }));
    connect(addItem(file, "mnuSoundFont", "So&undFont…"), &QAction::triggered, this,
            handler("chooseSoundFont", [this] { soundFonts_->chooseSoundFont(); }));
    file->addSeparator();
    connect(addItem(file, "SaveAsmnu", "S&ave As", QKeySequence(QStringLiteral("Ctrl+Shift+S"))),
            &QAction::triggered, this, handler("showSaveAs", [this] { panel_->showSaveAs(); }));
    QAction* exit = addItem(file, "mnuExit", "&Exit", QKeySequence(QStringLiteral("Ctrl+Q")));
    // Also while the monitor, a list or the problem history has the keyboard.
    exit->setShortcutContext(Qt::ApplicationShortcut);
    connect(exit, &QAction::triggered, this, handler("exitNow", [this] { exitNow(); }));
    QMenu* view = addMenu("mnuView", "&View");
    connect(
        addItem(view, "MidiMonitormnu", "MIDI &Monitor", QKeySequence(QStringLiteral("Ctrl+M"))),
        &QAction::triggered, this, handler("showMonitor", [this] { showMonitor(); }));
    QMenu* help = addMenu("mnuHelp", "&Help");
    connect(addItem(help, "Tipsmnu", "Tips", QKeySequence(Qt::Key_F1)), &QAction::triggered, this,
            handler("showTips", [this] { tips_.showTips(); }));
    connect(addItem(help, "TiipsOnmnu", "Tips-On"), &QAction::triggered, this,
            handler("turnTipsOn", [this] { tips_.turnTipsOn(); }));
    connect(addItem(help, "Tiipsoffmnu", "Tips-Off"), &QAction::triggered, this,
            handler("turnTipsOff", [this] { tips_.turnTipsOff(); }));
    connect(addItem(help, "Aboutmnu", "&About"), &QAction::triggered, this,
            handler("showAbout", [this] { showAbout(); }));
}

// The one place that knows the layout's names.
Form1::Controls Form1::findControls() const {
    // Each get throws on a bad name, so a returned Controls has every pointer set.
    const ControlFinder find(controls_);
    Controls c;

    media::FilePanelControls& fp = c.filePanel;
    fp.driveList = find.get<media::DriveList>("Drive1");
    fp.folderList = find.get<media::DirList>("Dir1");
    fp.fileList = find.get<media::FileList>("File1");
    fp.patternBox = find.get<CheckBox>("Check2");
    fp.nameBox = find.get<TextBox>("Text3");
    fp.saveAsNameBox = find.get<TextBox>("Text4");
    fp.saveAsOk = find.get<Button>("Command4");
    fp.saveAsCancel = find.get<Button>("Command5");
    fp.openNameBox = find.get<TextBox>("Text5");
    fp.openOk = find.get<Button>("Command10");
    fp.openCancel = find.get<Button>("Command11");

    // Strip i uses element i of each group, e.g. strip 2 uses "Check1(2)", "Text1(2)" and
    // "VIndicator1(2)".
    for (int i = 0; i < live::kStrips; ++i) {
        c.strips.stringEnabled[i] = find.get<CheckBox>("Check1", i);
        c.strips.offsetBox[i] = find.get<TextBox>("Text1", i);
        c.strips.levelMeter[i] = find.get<LevelIndicator>("VIndicator1", i);
    }
    c.strips.capoSlider = find.get<VSlider>("VSliderTranspose");

    // Brace initialisation fills the fields of live::PortControls in their declared order, so this
    // list must keep that order.
    c.ports = {find.get<DropDownList>("Combo1"), find.get<DropDownList>("Combo2"),
               find.get<VSlider>("VSlider1"), find.get<VSlider>("VSlider2")};
    c.player = {find.get<PictureBox>("Picture5"), find.get<Frame>("Frame7"), fp.nameBox};
    c.recorder = {find.get<Button>("Command1"),
                  find.get<Label>("Label7"),
                  fp.nameBox,
                  find.get<PictureBox>("Picture4"),
                  fp.saveAsNameBox,
                  find.get<Label>("LabelMessage")};
    // The capo controls share the transpose slider with the strips.
    c.capo = {c.strips.capoSlider, find.get<Label>("LabelTranspose"), find.get<TextBox>("Text2")};
    c.instruments.allChannelsList = find.get<DropDownList>("ComboPatch");
    c.instruments.channelList = find.get<DropDownList>("Combo4");
    for (int i = 0; i < midi::kChannels; ++i)
        c.instruments.programLabel[i] = find.get<Label>("Label4", i);

    c.presetList = find.get<DropDownList>("Combo3");
    c.inputFrame = find.get<Frame>("Frame2");
    c.outputFrame = find.get<Frame>("Frame3");
    // Set here instead of at 770 because the two frames are only looked up just above.
    c.player.deviceFrames = {c.inputFrame, c.outputFrame};
    c.volumeFrame = find.get<Frame>("Frame4");
    c.capoReset = find.get<Button>("Command2");
    // Command3 is a group of three buttons: element 0 steps the capo up, element 1 steps it down,
    // and element 2 opens a file.
    c.capoUp = find.get<Button>("Command3", 0);
    c.capoDown = find.get<Button>("Command3", 1);
    c.open = find.get<Button>("Command3", 2);
    c.play = find.get<Button>("Command6");
    c.playerReturn = find.get<Button>("Command7");
    c.playerPlay = find.get<Button>("Command8");
    c.playerStop = find.get<Button>("Command9");
    return c;
}

void Form1::buildHandlers() {
    // hide reads panel_ when it is called, not when it is captured, so it can be handed out before
    // and after panel_ exists.
    auto hide = [this] { panel_->hideFilePanel(); };

    // The panel comes first because later objects take *panel_ as well as hide.
    panel_ = std::make_unique<media::FilePanel>(ui_.filePanel, *FXSnd1);
    strips_ = std::make_unique<live::ChannelStrips>(ui_.strips);
    pump_ = std::make_unique<live::InputPump>(MIDIInput1, *strips_, recording, sink_);
    MIDIInput1.route(MIDIOutput1, strips_->published());
    foot_ = std::make_unique<live::FootControl>(
        [this](live::FootAction action) { takeFootAction(action); });
    MIDIInput1.takeFootControls(foot_->cell());
    pump_->setFootHandler([this](int what, const midi::Message& m) { foot_->received(what, m); });
    // footWindow_ stays null until the window is first shown, so changes made before that redraw
    // nothing.
    foot_->setChanged([this] {
        if (footWindow_) footWindow_->refresh();
    });

    ports_ = std::make_unique<live::PortControl>(MIDIInput1, MIDIOutput1, ui_.ports, hide);
    volume_ = std::make_unique<live::OutputVolume>(MIDIOutput1, ui_.ports.leftVolume,
                                                   ui_.ports.rightVolume, hide);

    player_ = std::make_unique<media::PlayerMode>(ui_.player, MIDIInput1, MIDIOutput1, *ports_,
                                                  *panel_, *FXSnd1, Midifile1);
    recorder_ = std::make_unique<media::Recorder>(
        ui_.recorder, MIDIInput1, MIDIOutput1, recording, Midifile1, *ports_, *panel_,
        [this](int16_t track) { player_->playTrack(track); });
    recorder_->setPlayAlong([this] { return player_->playingAlong(); },
                            [this] { return player_->playingAlongSince(); });

    presets_ = std::make_unique<presets::TuningPresetChoice>(ui_.presetList, *strips_, this, hide);
    capo_ = std::make_unique<presets::CapoControl>(ui_.capo);
    instruments_ = std::make_unique<presets::InstrumentChoice>(MIDIOutput1, ui_.instruments, hide);
    through_ = std::make_unique<live::ControllersThrough>(MIDIInput1, *strips_);
    handsFree_ = std::make_unique<presets::HandsFreeTuning>(ui_.presetList);
    pump_->setProgramChangeHandler(
        [this](int channel, int program) { handsFree_->programReceived(channel, program); });
    // The player's state is passed as a lambda, so it is read at the moment a setup is saved
    // instead of now.
    SetupParts parts{ui_.ports,
                     ui_.strips,
                     instruments_.get(),
                     panel_.get(),
                     ui_.filePanel.driveList,
                     ui_.filePanel.folderList,
                     menu_.controllersThrough,
                     menu_.tuningChangeChannel,
                     menu_.playAlong,
                     foot_.get(),
                     [this] { return player_->isOn(); },
                     soundFonts_.get()};
    // exitState_ keeps a reference to setups_, so setups_ must exist first and outlive it.
    setups_ = std::make_unique<SetupControl>(parts, this, menu_.recentSetups);
    exitState_ = std::make_unique<ExitState>(*setups_);

    devices_ =
        std::make_unique<live::DeviceWatch>(catalog_, MIDIInput1, MIDIOutput1, *ports_, ui_.ports);
    status_ =
        std::make_unique<StatusReport>(statusLine_, *devices_, MIDIInput1, MIDIOutput1, recording,
                                       ui_.filePanel.nameBox, *FXSnd1, *soundFonts_);
    // After each look at the devices, the status line is redrawn.
    devices_->setAfterLook([this] { status_->refresh(); });
    // The monitor sees the live path's copies while it is shown.
    pump_->setWatcher([this](int64_t ms, const midi::Message& in, const midi::Message* sent) {
        // Until the monitor is first shown the pointer is null; while it is hidden the copies are
        // dropped, not queued.
        if (!monitor_ || !monitor_->isVisible()) return;
        monitor_->addIn(ms, in);
        if (sent) monitor_->addOut(ms, *sent);
    });

    // A newly opened output plays what the instrument labels show.
    ports_->setOutputOpened([this] { instruments_->sendChannelPrograms(); });
    // The device thread only signals; the pump runs here on the GUI thread.
    MIDIInput1.setWakeHandler([this] { wakeup_.notify(); });
    // The notifier fires when wakeup_'s descriptor is readable. Clearing comes before the drain,
    // so a wake-up that arrives during the drain fires the notifier again and is not lost.
    wakeNotifier_ = std::make_unique<QSocketNotifier>(wakeup_.fd(), QSocketNotifier::Read);
    connect(wakeNotifier_.get(), &QSocketNotifier::activated, this, [this] {
        wakeup_.clear();
        guarded("drainInput", [this] { pump_->drainInput(); });
        // This has a guard of its own, so the counts still update after a failed drain.
        guarded("the status line", [this] { status_->reportCounts(); });
    });
}

void Form1::wireEvents() {
    const live::StripControls& strips = ui_.strips;
    for (int i = 0; i < live::kStrips; ++i) {
        // A click on any part of a strip closes the file panel.
        connect(strips.stringEnabled[i], &CheckBox::click, this,
                handler("hideFilePanel", [this] { hideFilePanel(); }));
        connect(strips.offsetBox[i], &TextBox::click, this,
                handler("hideFilePanel", [this] { hideFilePanel(); }));
        connect(strips.levelMeter[i], &LevelIndicator::click, this,
                handler("hideFilePanel", [this] { hideFilePanel(); }));
    }
    // The title and the tuning list follow what the string strips hold.
    for (int i = 0; i < 6; ++i) {
        auto inForce = handler("showTuningInForce", [this] { presets_->showTuningInForce(); });
        connect(strips.offsetBox[i], &TextBox::textChanged, this, inForce);
        connect(strips.stringEnabled[i], &CheckBox::click, this, inForce);
    }
    // Pressing channel i's program label picks channel i for the channel instrument list.
    for (int i = 0; i < midi::kChannels; ++i)
        connect(ui_.instruments.programLabel[i], &Label::mouseDown, this,
                handler("pickChannel", [this, i] { instruments_->pickChannel(i); }));
    connect(ui_.inputFrame, &Frame::dragDrop, this,
            handler("hideFilePanel", [this] { hideFilePanel(); }));
    connect(ui_.volumeFrame, &Frame::dragDrop, this,
            handler("hideFilePanel", [this] { hideFilePanel(); }));

    const live::PortControls& ports = ui_.ports;
    connect(ports.outputList, &DropDownList::click, this,
            handler("chooseOutput", [this] { ports_->chooseOutput(); }));
    connect(ports.inputList, &DropDownList::click, this,
            handler("chooseInput", [this] { ports_->chooseInput(); }));
    connect(ports.leftVolume, &VSlider::change, this,
            handler("leftVolumeSet", [this] { volume_->leftVolumeSet(); }));
    connect(ports.leftVolume, &VSlider::scroll, this,
            handler("leftVolumeDragged", [this] { volume_->leftVolumeDragged(); }));
    connect(ports.rightVolume, &VSlider::change, this,
            handler("rightVolumeSet", [this] { volume_->rightVolumeSet(); }));
    connect(ports.rightVolume, &VSlider::scroll, this,
            handler("rightVolumeDragged", [this] { volume_->rightVolumeDragged(); }));

    connect(ui_.presetList, &DropDownList::click, this,
            handler("choosePreset", [this] { presets_->choosePreset(); }));
    connect(ui_.capo.capoSlider, &VSlider::change, this,
            handler("capoMoved", [this] { capo_->capoMoved(); }));
    connect(ui_.capo.capoLabel, &Label::change, this,
            handler("showCapo", [this] { capo_->showCapo(); }));
    connect(ui_.capoReset, &Button::clicked, this,
            handler("resetCapo", [this] { capo_->resetCapo(); }));
    connect(ui_.capoUp, &Button::clicked, this, handler("stepCapoUp", [this] { capo_->stepUp(); }));
    connect(ui_.capoDown, &Button::clicked, this,
            handler("stepCapoDown", [this] { capo_->stepDown(); }));
    connect(ui_.open, &Button::clicked, this, handler("showOpen", [this] { panel_->showOpen(); }));

    const presets::InstrumentControls& instruments = ui_.instruments;
    connect(instruments.allChannelsList, &DropDownList::click, this,
            handler("chooseInstrumentForAll", [this] { instruments_->chooseInstrumentForAll(); }));
    connect(
        instruments.channelList, &DropDownList::click, this,
        handler("chooseChannelInstrument", [this] { instruments_->chooseChannelInstrument(); }));
    // The channel instrument list closes when it loses the keyboard.
    connect(instruments.channelList, &DropDownList::lostFocus, this,
            handler("closeChannelInstrumentList",
                    [this] { instruments_->closeChannelInstrumentList(); }));

    // A take that ends first takes what came in since the pump last looked.
    connect(ui_.recorder.recordButton, &Button::clicked, this, handler("drainInput", [this] {
                // RecordFlag is nonzero only while a take runs. Qt calls these slots in the order
                // they were connected, so the drain runs before toggleRecording ends the take.
                if (recording.RecordFlag != 0) pump_->drainInput();
            }));
    connect(ui_.recorder.recordButton, &Button::clicked, this,
            handler("toggleRecording", [this] { recorder_->toggleRecording(); }));
    // After the handlers above: the status line says what they changed.
    auto refresh = handler("refreshStatus", [this] { status_->refresh(); });
    connect(ui_.recorder.recordButton, &Button::clicked, this, refresh);
    connect(ports.outputList, &DropDownList::click, this, refresh);
    connect(ports.inputList, &DropDownList::click, this, refresh);
    connect(ui_.play, &Button::clicked, this, handler("play", [this] { player_->play(); }));
    connect(ui_.playerReturn, &Button::clicked, this,
            handler("returnToLive", [this] { player_->returnToLive(); }));
    connect(ui_.playerPlay, &Button::clicked, this,
            handler("playFromPanel", [this] { player_->playFromPanel(); }));
    // Stop goes through stopPlaying, which may end a play-along take first.
    connect(ui_.playerStop, &Button::clicked, this, handler("stop", [this] { stopPlaying(); }));
    // While a file plays the status line watches what its output loses.
    connect(ui_.play, &Button::clicked, this, refresh);
    connect(ui_.playerPlay, &Button::clicked, this, refresh);

    const media::FilePanelControls& panel = ui_.filePanel;
    // Clicking the name box opens the Save As panel, as the Ctrl+Shift+S menu item does.
    connect(panel.nameBox, &TextBox::click, this,
            handler("showSaveAs", [this] { panel_->showSaveAs(); }));
    // The recorder, not the panel, handles Save As OK.
    connect(panel.saveAsOk, &Button::clicked, this,
            handler("acceptSaveAs", [this] { recorder_->acceptSaveAs(); }));
    connect(panel.saveAsCancel, &Button::clicked, this,
            handler("cancelSaveAs", [this] { panel_->cancelSaveAs(); }));
    connect(panel.openOk, &Button::clicked, this,
            handler("acceptOpen", [this] { panel_->acceptOpen(); }));
    connect(panel.openCancel, &Button::clicked, this,
            handler("cancelOpen", [this] { panel_->cancelOpen(); }));
    connect(panel.patternBox, &CheckBox::click, this,
            handler("togglePattern", [this] { panel_->togglePattern(); }));
    connect(panel.driveList, &media::DriveList::change, this,
            handler("driveChosen", [this] { panel_->driveChosen(); }));
    connect(panel.folderList, &media::DirList::change, this,
            handler("folderChosen", [this] { panel_->folderChosen(); }));
    connect(panel.fileList, &media::FileList::click, this,
            handler("fileChosen", [this] { panel_->fileChosen(); }));
}

void Form1::buildKeys() {
    // The keys object is a child of the window and is deleted with it, so no pointer is kept. Its
    // callbacks, in order, step the preset, step the capo up, step it down, and reset it.
    new TuningKeys( // a child of the window
        this, {[this](int step) { stepPreset(step); }, [this] { capo_->stepUp(); },
               [this] { capo_->stepDown(); }, [this] { capo_->resetCapo(); }});

    // Tab order: strip by strip, each strip's program label, offset box and enable box, then the
    // other controls in the order listed, ending at the status line.
    std::vector<QWidget*> chain;
    for (int i = 0; i < live::kStrips; ++i) {
        const auto k = static_cast<size_t>(i);
        chain.push_back(ui_.instruments.programLabel[k]);
        chain.push_back(ui_.strips.offsetBox[k]);
        chain.push_back(ui_.strips.stringEnabled[k]);
    }
    const media::FilePanelControls& fp = ui_.filePanel;
    for (QWidget* w : std::initializer_list<QWidget*>{ui_.instruments.channelList,
                                                      ui_.presetList,
                                                      ui_.instruments.allChannelsList,
                                                      ui_.play,
                                                      ui_.recorder.recordButton,
                                                      fp.nameBox,
                                                      ui_.open,
                                                      ui_.playerStop,
                                                      ui_.playerPlay,
                                                      ui_.playerReturn,
                                                      fp.driveList,
                                                      fp.folderList,
                                                      fp.fileList,
                                                      fp.patternBox,
                                                      fp.saveAsNameBox,
                                                      fp.saveAsOk,
                                                      fp.saveAsCancel,
                                                      fp.openNameBox,
                                                      fp.openOk,
                                                      fp.openCancel,
                                                      ui_.ports.inputList,
                                                      ui_.ports.outputList,
                                                      ui_.ports.leftVolume,
                                                      ui_.ports.rightVolume,
                                                      ui_.capo.capoSlider,
                                                      ui_.capoReset,
                                                      ui_.capo.capoBox,
                                                      ui_.capoUp,
                                                      ui_.capoDown,
                                                      statusLine_})
        chain.push_back(w);
    setTabChain(chain);
    focusWindowAfterChoice(centralWidget(),
                           {ui_.ports.outputList, ui_.ports.inputList,
                            ui_.instruments.allChannelsList, ui_.instruments.channelList});
}

void Form1::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    const QRect panel = centralWidget()->geometry();
    // QRect::bottom() is the last row inside the panel, so +1 puts the status line directly under
    // it, full width.
    statusLine_->setGeometry(0, panel.bottom() + 1, width(), StatusLine::kHeight);
}

void Form1::stepPreset(int step) {
    DropDownList* list = ui_.presetList;
    const int index = list->listIndex() + step;
    // There is no wrap: e.g. from index 0 a step of -1 gives -1 and nothing changes.
    if (index < 0 || index >= list->count()) return;
    list->setListIndex(index);
}

void Form1::stopPlaying() {
    // A play-along take still recording is ended through the record button, so all its click
    // handlers (drain, toggle, refresh) run before the player stops.
    if (player_->playingAlong() && recording.RecordFlag != 0) ui_.recorder.recordButton->click();
    player_->stop();
}

void Form1::takeFootAction(live::FootAction action) {
    using live::FootAction;
    // Read before acting, since the action may hide or show the player.
    const bool playerShown = ui_.player.playerFrame->isVisible();
    QString what;
    switch (action) {
    case FootAction::NextTuning:
    case FootAction::PreviousTuning:
        // The same stepping the tuning keys use; the note then shows the preset now chosen.
        stepPreset(action == FootAction::NextTuning ? 1 : -1);
        what = ui_.presetList->currentText();
        break;
    case FootAction::CapoUp:
        capo_->stepUp();
        what = ui_.capo.capoLabel->caption();
        break;
    case FootAction::CapoDown:
        capo_->stepDown();
        what = ui_.capo.capoLabel->caption();
        break;
    case FootAction::CapoToZero:
        capo_->resetCapo();
        what = ui_.capo.capoLabel->caption();
        break;
    case FootAction::Record:
        // A button the player cannot press now does nothing.
        ui_.recorder.recordButton->click();
        what = recording.RecordFlag != 0 ? QStringLiteral("recording") : QStringLiteral("stopped");
        break;
    case FootAction::PlayStop: {
        // One pedal, three buttons: the player's Stop while a file plays, the player's Play when
        // the player is shown but idle, otherwise the main Play button. The state is then read
        // again for the note.
        const bool playing = playerShown && FXSnd1->playing();
        (playing ? ui_.playerStop : playerShown ? ui_.playerPlay : ui_.play)->click();
        what = ui_.player.playerFrame->isVisible() && FXSnd1->playing() ? QStringLiteral("playing")
                                                                        : QStringLiteral("stopped");
        break;
    }
    case FootAction::ReturnToLive:
        if (playerShown) ui_.playerReturn->click();
        // If the player is still visible after Return, the note says so instead of "live".
        what = ui_.player.playerFrame->isVisible() ? QStringLiteral("still playing")
                                                   : QStringLiteral("live");
        break;
    }
    // The note is the action's label, ": " and the result, e.g. the preset's name after
    // NextTuning.
    statusLine_->showNote(QString::fromLatin1(live::footActionLabel(action)) +
                          QStringLiteral(": ") + what);
}

FootControlsWindow& Form1::showFootControls() {
    // Made on first use as a child of the window and kept; later calls only show it and bring it
    // to the front.
    if (!footWindow_) footWindow_ = new FootControlsWindow(*foot_, this);
    footWindow_->show();
    footWindow_->raise();
    return *footWindow_;
}

MidiMonitor& Form1::showMonitor() {
    // Made once like the foot window; the pump's watcher feeds it only while it is visible.
    if (!monitor_) monitor_ = new MidiMonitor(this);
    monitor_->show();
    monitor_->raise();
    return *monitor_;
}

void Form1::showAbout() {
    (new AboutBox(aboutLines(catalog_.inUse()), this))->open();
}

void Form1::fillDeviceList(DropDownList* list, bool outputs) {
    if (outputs) {
        // Outputs are listed from ID -1 and inputs from ID 0, so an output's list index is its
        // ID+1 and an input's index is its ID; e.g. two outputs give IDs -1, 0 and 1 in three
        // entries.
        const int n = MIDIOutput1.DeviceCount();
        for (int d = -1; d <= n - 1; ++d) {
            // Each name is read by selecting that ID; the loop leaves the last ID selected, and
            // startUp sets the ID again before choosing.
            MIDIOutput1.setDeviceID(d);
            list->addItem(QString::fromStdString(MIDIOutput1.DeviceName()));
        }
    } else {
        const int m = MIDIInput1.DeviceCount();
        for (int d = 0; d <= m - 1; ++d) {
            MIDIInput1.setDeviceID(d);
            list->addItem(QString::fromStdString(MIDIInput1.DeviceName()));
        }
    }
}

void Form1::startUp(const QString& setupFile) {
    hideFilePanel();
    ui_.filePanel.saveAsNameBox->setText(ui_.filePanel.nameBox->text());
    recording.RecordFlag = 0;
    // The window's size is fixed by its layout; see the constructor.
    for (CheckBox* box : ui_.strips.stringEnabled) {
        // Each string's enable box gets a filled background; autoFill makes the Window colour
        // paint.
        QPalette pal = box->palette();
        pal.setColor(QPalette::Window, QColor(255, 192, 128));
        box->setPalette(pal);
        box->setAutoFillBackground(true);
    }
    panel_->setFolderPathFromFileList();
    recorder_->removeLeftovers();
    // Clock, tick and active sensing are never passed on, nor pitch bend.
    for (int status : {midi::kTick, midi::kActiveSensing, midi::kTimingClock, midi::kPitchBend})
        MIDIInput1.setAccept(status, false);
    Midifile1.setTempo(120);
    Midifile1.setTimeDivision(480);

    presets_->fill();
    // The list is filled first; index 0 is then its first preset.
    ui_.presetList->setListIndex(0);
    instruments_->fill();
    // Both instrument lists start at program 25, Acoustic Guitar (steel).
    ui_.instruments.channelList->setListIndex(25);
    ui_.instruments.allChannelsList->setListIndex(25);

    // The window is first centred on the primary screen, then moved to the kept position if that
    // lies on a screen. With no primary screen, Qt's own placement stays.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.x() + CentredStart(s.width(), px(kOuterWidth)),
             s.y() + CentredStart(s.height(), px(kOuterHeight)));
    }
    exitState_->restorePosition(*this);
    show();

    DropDownList* outputs = ui_.ports.outputList;
    // The output at index 0 (ID -1) is opened first. If the list has another entry, index 1, which
    // is device 0, replaces it.
    guarded("listing output devices", [&] { fillDeviceList(outputs, true); });
    guarded("opening the output", [&] {
        outputs->setListIndex(0);
        MIDIOutput1.setDeviceID(-1);
        ports_->chooseOutput();
    });
    // More than one entry means at least one device besides ID -1.
    if (outputs->count() > 1) {
        guarded("opening the output", [&] {
            outputs->setListIndex(1);
            MIDIOutput1.setDeviceID(-1);
            ports_->chooseOutput();
        });
    } else {
        logLine("no output device besides the system's default output; using that");
    }

    DropDownList* inputs = ui_.ports.inputList;
    guarded("listing input devices", [&] { fillDeviceList(inputs, false); });
    // For inputs, index 0 is device 0; an empty list leaves the input closed.
    if (inputs->count() > 0) {
        guarded("opening the input", [&] {
            inputs->setListIndex(0);
            MIDIInput1.setDeviceID(0);
            ports_->chooseInput();
        });
    } else {
        logLine("no MIDI input device found; the input stays closed");
    }

    // Watching for devices starts only after the first devices have been opened.
    devices_->start();
    status_->refresh();
    guarded("the start-up tip check", [this] { tips_.StartupTipCheck(); });
    guarded("reading the start-up choice", [this] {
        // setChecked emits toggled but not triggered, so this shows the stored choices without
        // writing them back.
        menu_.startWithLastSetup->setChecked(setups_->startWithLast());
        menu_.startAsLeft->setChecked(exitState_->on());
    });
    // A setup named on the command line wins, and restoreSetup is then never called. Without one,
    // the setup kept at exit is tried, and openAtStart runs with the empty name only when that
    // returns false.
    if (!setupFile.isEmpty() || !exitState_->restoreSetup()) setups_->openAtStart(setupFile);
}

void Form1::shutDown() {
    // A recording still running is written before the ports close.
    recorder_->writeRunningRecording();
    // The input is stopped before it is closed, and both come before the output closes.
    guarded("stopping the input", [this] { MIDIInput1.stop(); });
    guarded("closing the input", [this] { MIDIInput1.close(); });
    guarded("closing the output", [this] { MIDIOutput1.close(); });
}

void Form1::exitNow() {
    recorder_->writeRunningRecording();
    // Set before closeAllWindows, whose close event on this window then skips shutDown; the
    // recording has already been written just above.
    exiting_ = true;
    QApplication::closeAllWindows();
    // Ends the event loop with status 0; the destructor still closes the input.
    QApplication::exit(0);
}

void Form1::closeEvent(QCloseEvent* e) {
    // The position, and the setup while the option is on, are kept on every close, including one
    // from exitNow.
    exitState_->keep(*this);
    if (!exiting_) shutDown();
    // The close is always accepted; nothing here can cancel it.
    e->accept();
}

} // namespace corvala::shell
