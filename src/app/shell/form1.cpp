#include "app/shell/form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QMenuBar>
#include <QScreen>

#include "app/shell/control_tree.h"
#include "core/guard.h"
#include "engine/media/file_player.h"
#include "widgets/controls.h"
#include "widgets/pictures.h"

namespace corvala::shell {

namespace {

// Runs one handler behind the event-boundary guard: a failure ends the
// handler with one log line and the program goes on.
template <class F> auto handler(const char* name, F f) {
    return [name, f] { guarded(name, f); };
}

} // namespace

Form1::Form1(live::DeviceCatalog& catalog, TipPlaces places)
    : MIDIInput1(catalog), MIDIOutput1(catalog), tips_(std::move(places)), sink_(Midifile1) {
    initPictures();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Corvala"));
    setWindowIcon(QIcon(QStringLiteral(":/pictures/icon.png")));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(layoutFont(Font::Window));

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(px(kClientWidth), px(kClientHeight));
    QPalette pal = client->palette();
    pal.setColor(QPalette::Window, QColor(64, 0, 64));
    client->setPalette(pal);
    client->setAutoFillBackground(true);
    setCentralWidget(client);
    controls_ = buildControlTree(client);
    // The player uses the output device chosen in the output list.
    FXSnd1 = std::make_unique<media::FilePlayer>(
        catalog, [this] { return control<DropDownList>("Combo1")->currentText().toStdString(); });

    buildMenus();
    buildHandlers();
    wireEvents();
    // The file panel starts in the current working directory.
    control<media::DriveList>("Drive1")->showDriveOf(QDir::currentPath());
    control<media::DirList>("Dir1")->setPath(QDir::currentPath());
    setFixedSize(px(kClientWidth), px(kClientHeight) + menuBar()->sizeHint().height());
}

Form1::~Form1() {
    // The input's handlers use the pump, the output and the wake-up, which
    // are gone before the input's own destructor runs.
    guarded("closing the input", [this] { MIDIInput1.close(); });
    MIDIInput1.setWakeHandler({});
}

void Form1::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setFont(QApplication::font());
    auto addMenu = [&](const char* name, const char* caption) {
        QMenu* m = bar->addMenu(QString::fromLatin1(caption));
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        return m;
    };
    auto addItem = [&](QMenu* menu, const char* name, const char* caption) {
        QAction* a = menu->addAction(QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    QMenu* file = addMenu("mnuFile", "&File");
    connect(addItem(file, "SaveAsmnu", "S&ave As"), &QAction::triggered, this,
            handler("showSaveAs", [this] { panel_->showSaveAs(); }));
    connect(addItem(file, "mnuExit", "&Exit"), &QAction::triggered, this,
            handler("exitNow", [this] { exitNow(); }));
    QMenu* help = addMenu("mnuHelp", "&Help");
    connect(addItem(help, "Tipsmnu", "Tips"), &QAction::triggered, this,
            handler("showTips", [this] { tips_.showTips(); }));
    connect(addItem(help, "TiipsOnmnu", "Tips-On"), &QAction::triggered, this,
            handler("turnTipsOn", [this] { tips_.turnTipsOn(); }));
    connect(addItem(help, "Tiipsoffmnu", "Tips-Off"), &QAction::triggered, this,
            handler("turnTipsOff", [this] { tips_.turnTipsOff(); }));
    addItem(help, "Aboutmnu", "About");
}

void Form1::buildHandlers() {
    auto hide = [this] { panel_->hideFilePanel(); };

    media::FilePanelControls fp;
    fp.Drive1 = control<media::DriveList>("Drive1");
    fp.Dir1 = control<media::DirList>("Dir1");
    fp.File1 = control<media::FileList>("File1");
    fp.Check2 = control<CheckBox>("Check2");
    fp.Text3 = control<TextBox>("Text3");
    fp.Text4 = control<TextBox>("Text4");
    fp.Command4 = control<Button>("Command4");
    fp.Command5 = control<Button>("Command5");
    fp.Text5 = control<TextBox>("Text5");
    fp.Command10 = control<Button>("Command10");
    fp.Command11 = control<Button>("Command11");
    panel_ = std::make_unique<media::FilePanel>(fp, *FXSnd1);

    live::StripControls sc;
    for (int i = 0; i < live::kStrips; ++i) {
        sc.Check1[i] = control<CheckBox>(controlName("Check1", i));
        sc.Text1[i] = control<TextBox>(controlName("Text1", i));
        sc.VIndicator1[i] = control<LevelIndicator>(controlName("VIndicator1", i));
    }
    sc.VSliderTranspose = control<VSlider>("VSliderTranspose");
    strips_ = std::make_unique<live::ChannelStrips>(sc);
    pump_ = std::make_unique<live::InputPump>(MIDIInput1, *strips_, recording, sink_);
    MIDIInput1.route(MIDIOutput1, strips_->published());

    live::PortControls pc{control<DropDownList>("Combo1"), control<DropDownList>("Combo2"),
                          control<VSlider>("VSlider1"), control<VSlider>("VSlider2")};
    ports_ = std::make_unique<live::PortControl>(MIDIInput1, MIDIOutput1, pc, hide);
    volume_ = std::make_unique<live::OutputVolume>(MIDIOutput1, pc.VSlider1, pc.VSlider2, hide);

    player_ = std::make_unique<media::PlayerMode>(
        media::PlayerControls{control<PictureBox>("Picture5"), control<Frame>("Frame7"), fp.Text3},
        MIDIInput1, MIDIOutput1, *ports_, *panel_, *FXSnd1, Midifile1);
    recorder_ = std::make_unique<media::Recorder>(
        media::RecorderControls{control<Button>("Command1"), control<Label>("Label7"), fp.Text3,
                                control<PictureBox>("Picture4")},
        MIDIInput1, MIDIOutput1, recording, Midifile1, *ports_, *panel_,
        [this](int16_t track) { player_->playTrack(track); });

    presets_ = std::make_unique<presets::TuningPresetChoice>(control<DropDownList>("Combo3"),
                                                             *strips_, this, hide);
    capo_ = std::make_unique<presets::CapoControl>(presets::CapoControls{
        sc.VSliderTranspose, control<Label>("LabelTranspose"), control<TextBox>("Text2")});
    presets::InstrumentControls ic;
    ic.ComboPatch = control<DropDownList>("ComboPatch");
    ic.Combo4 = control<DropDownList>("Combo4");
    for (int i = 0; i < 16; ++i)
        ic.Label4[i] = control<Label>(controlName("Label4", i));
    instruments_ = std::make_unique<presets::InstrumentChoice>(MIDIOutput1, ic, hide);

    // A newly opened output plays what the instrument labels show.
    ports_->setOutputOpened([this] { instruments_->sendChannelPrograms(); });
    // The device thread only signals; the pump runs here on the GUI thread.
    MIDIInput1.setWakeHandler([this] { wakeup_.notify(); });
    wakeNotifier_ = std::make_unique<QSocketNotifier>(wakeup_.fd(), QSocketNotifier::Read);
    connect(wakeNotifier_.get(), &QSocketNotifier::activated, this, [this] {
        wakeup_.clear();
        guarded("drainInput", [this] { pump_->drainInput(); });
    });
}

void Form1::wireEvents() {
    for (int i = 0; i < live::kStrips; ++i) {
        connect(control<CheckBox>(controlName("Check1", i)), &CheckBox::click, this,
                handler("hideFilePanel", [this] { hideFilePanel(); }));
        connect(control<TextBox>(controlName("Text1", i)), &TextBox::click, this,
                handler("hideFilePanel", [this] { hideFilePanel(); }));
        connect(control<LevelIndicator>(controlName("VIndicator1", i)), &LevelIndicator::click,
                this, handler("hideFilePanel", [this] { hideFilePanel(); }));
        connect(control<Label>(controlName("Label4", i)), &Label::mouseDown, this,
                handler("pickChannel", [this, i] { instruments_->pickChannel(i); }));
    }
    connect(control<Frame>("Frame2"), &Frame::dragDrop, this,
            handler("hideFilePanel", [this] { hideFilePanel(); }));
    connect(control<Frame>("Frame4"), &Frame::dragDrop, this,
            handler("hideFilePanel", [this] { hideFilePanel(); }));

    connect(control<DropDownList>("Combo1"), &DropDownList::click, this,
            handler("chooseOutput", [this] { ports_->chooseOutput(); }));
    connect(control<DropDownList>("Combo2"), &DropDownList::click, this,
            handler("chooseInput", [this] { ports_->chooseInput(); }));
    connect(control<VSlider>("VSlider1"), &VSlider::change, this,
            handler("leftVolumeSet", [this] { volume_->leftVolumeSet(); }));
    connect(control<VSlider>("VSlider1"), &VSlider::scroll, this,
            handler("leftVolumeDragged", [this] { volume_->leftVolumeDragged(); }));
    connect(control<VSlider>("VSlider2"), &VSlider::change, this,
            handler("rightVolumeSet", [this] { volume_->rightVolumeSet(); }));
    connect(control<VSlider>("VSlider2"), &VSlider::scroll, this,
            handler("rightVolumeDragged", [this] { volume_->rightVolumeDragged(); }));

    connect(control<DropDownList>("Combo3"), &DropDownList::click, this,
            handler("choosePreset", [this] { presets_->choosePreset(); }));
    connect(control<VSlider>("VSliderTranspose"), &VSlider::change, this,
            handler("capoMoved", [this] { capo_->capoMoved(); }));
    connect(control<Label>("LabelTranspose"), &Label::change, this,
            handler("showCapo", [this] { capo_->showCapo(); }));
    connect(control<Button>("Command2"), &Button::clicked, this,
            handler("resetCapo", [this] { capo_->resetCapo(); }));
    connect(control<Button>("Command3(0)"), &Button::clicked, this,
            handler("stepCapoUp", [this] { capo_->stepUp(); }));
    connect(control<Button>("Command3(1)"), &Button::clicked, this,
            handler("stepCapoDown", [this] { capo_->stepDown(); }));
    connect(control<Button>("Command3(2)"), &Button::clicked, this,
            handler("showOpen", [this] { panel_->showOpen(); }));

    connect(control<DropDownList>("ComboPatch"), &DropDownList::click, this,
            handler("chooseInstrumentForAll", [this] { instruments_->chooseInstrumentForAll(); }));
    connect(
        control<DropDownList>("Combo4"), &DropDownList::click, this,
        handler("chooseChannelInstrument", [this] { instruments_->chooseChannelInstrument(); }));
    connect(control<DropDownList>("Combo4"), &DropDownList::lostFocus, this,
            handler("closeChannelInstrumentList",
                    [this] { instruments_->closeChannelInstrumentList(); }));

    connect(control<Button>("Command1"), &Button::clicked, this,
            handler("toggleRecording", [this] { recorder_->toggleRecording(); }));
    connect(control<Button>("Command6"), &Button::clicked, this,
            handler("play", [this] { player_->play(); }));
    connect(control<Button>("Command7"), &Button::clicked, this,
            handler("returnToLive", [this] { player_->returnToLive(); }));
    connect(control<Button>("Command8"), &Button::clicked, this,
            handler("playFromPanel", [this] { player_->playFromPanel(); }));
    connect(control<Button>("Command9"), &Button::clicked, this,
            handler("stop", [this] { player_->stop(); }));

    connect(control<TextBox>("Text3"), &TextBox::click, this,
            handler("showSaveAs", [this] { panel_->showSaveAs(); }));
    connect(control<Button>("Command4"), &Button::clicked, this,
            handler("acceptSaveAs", [this] { panel_->acceptSaveAs(); }));
    connect(control<Button>("Command5"), &Button::clicked, this,
            handler("cancelSaveAs", [this] { panel_->cancelSaveAs(); }));
    connect(control<Button>("Command10"), &Button::clicked, this,
            handler("acceptOpen", [this] { panel_->acceptOpen(); }));
    connect(control<Button>("Command11"), &Button::clicked, this,
            handler("cancelOpen", [this] { panel_->cancelOpen(); }));
    connect(control<CheckBox>("Check2"), &CheckBox::click, this,
            handler("togglePattern", [this] { panel_->togglePattern(); }));
    connect(control<media::DriveList>("Drive1"), &media::DriveList::change, this,
            handler("driveChosen", [this] { panel_->driveChosen(); }));
    connect(control<media::DirList>("Dir1"), &media::DirList::change, this,
            handler("folderChosen", [this] { panel_->folderChosen(); }));
    connect(control<media::FileList>("File1"), &media::FileList::click, this,
            handler("fileChosen", [this] { panel_->fileChosen(); }));
}

void Form1::fillDeviceList(DropDownList* list, bool outputs) {
    if (outputs) {
        const int n = MIDIOutput1.DeviceCount();
        for (int d = -1; d <= n - 1; ++d) {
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

void Form1::startUp() {
    hideFilePanel();
    control<TextBox>("Text4")->setText(control<TextBox>("Text3")->text());
    recording.RecordFlag = 0;
    // The window's size is fixed by its layout; see the constructor.
    for (int i = 0; i < live::kStrips; ++i) {
        CheckBox* box = control<CheckBox>(controlName("Check1", i));
        QPalette pal = box->palette();
        pal.setColor(QPalette::Window, QColor(255, 192, 128));
        box->setPalette(pal);
        box->setAutoFillBackground(true);
    }
    panel_->setFolderPathFromFileList();
    for (int status : {249, 254, 248, 224})
        MIDIInput1.setAccept(status, false);
    Midifile1.setTempo(120);
    Midifile1.setTimeDivision(480);

    presets_->fill();
    control<DropDownList>("Combo3")->setListIndex(0);
    instruments_->fill();
    control<DropDownList>("Combo4")->setListIndex(25);
    control<DropDownList>("ComboPatch")->setListIndex(25);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.x() + CentredStart(s.width(), px(kOuterWidth)),
             s.y() + CentredStart(s.height(), px(kOuterHeight)));
    }
    show();

    DropDownList* combo1 = control<DropDownList>("Combo1");
    guarded("listing output devices", [&] { fillDeviceList(combo1, true); });
    guarded("opening the output", [&] {
        combo1->setListIndex(0);
        MIDIOutput1.setDeviceID(-1);
        ports_->chooseOutput();
    });
    if (combo1->count() > 1) {
        guarded("opening the output", [&] {
            combo1->setListIndex(1);
            MIDIOutput1.setDeviceID(-1);
            ports_->chooseOutput();
        });
    } else {
        logLine("no output device besides the system's default output; using that");
    }

    DropDownList* combo2 = control<DropDownList>("Combo2");
    guarded("listing input devices", [&] { fillDeviceList(combo2, false); });
    if (combo2->count() > 0) {
        guarded("opening the input", [&] {
            combo2->setListIndex(0);
            MIDIInput1.setDeviceID(0);
            ports_->chooseInput();
        });
    } else {
        logLine("no MIDI input device found; the input stays closed");
    }

    guarded("the start-up tip check", [this] { tips_.StartupTipCheck(); });
}

void Form1::shutDown() {
    // A recording still running is written before the ports close.
    recorder_->writeRunningRecording();
    guarded("stopping the input", [this] { MIDIInput1.stop(); });
    guarded("closing the input", [this] { MIDIInput1.close(); });
    guarded("closing the output", [this] { MIDIOutput1.close(); });
}

void Form1::exitNow() {
    recorder_->writeRunningRecording();
    exiting_ = true;
    QApplication::closeAllWindows();
    QApplication::exit(0);
}

void Form1::closeEvent(QCloseEvent* e) {
    if (!exiting_) shutDown();
    e->accept();
}

} // namespace corvala::shell
