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
    guarded("closing the input", [this] { MIDIInput1.setAction(2); });
    MIDIInput1.setClosingHandler({});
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
            handler("SaveAsmnu_Click", [this] { panel_->SaveAsmnu_Click(); }));
    connect(addItem(file, "mnuExit", "&Exit"), &QAction::triggered, this,
            handler("mnuExit_Click", [this] { mnuExit_Click(); }));
    QMenu* help = addMenu("mnuHelp", "&Help");
    connect(addItem(help, "Tipsmnu", "Tips"), &QAction::triggered, this,
            handler("Tipsmnu_Click", [this] { tips_.Tipsmnu_Click(); }));
    connect(addItem(help, "TiipsOnmnu", "Tips-On"), &QAction::triggered, this,
            handler("TiipsOnmnu_Click", [this] { tips_.TiipsOnmnu_Click(); }));
    connect(addItem(help, "Tiipsoffmnu", "Tips-Off"), &QAction::triggered, this,
            handler("Tiipsoffmnu_Click", [this] { tips_.Tiipsoffmnu_Click(); }));
    addItem(help, "Aboutmnu", "About");
}

void Form1::buildHandlers() {
    auto hide = [this] { panel_->HideFilePanel(); };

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
    pump_ = std::make_unique<live::InputPump>(MIDIInput1, MIDIOutput1, *strips_, recording, sink_);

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
        [this](int16_t track) { player_->PlayMidiFile(track); });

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
    // Notes started from an input end before that input closes.
    MIDIInput1.setClosingHandler([this] { pump_->endSoundingNotes(); });
    // The device thread only signals; the pump runs here on the GUI thread.
    MIDIInput1.setWakeHandler([this] { wakeup_.notify(); });
    wakeNotifier_ = std::make_unique<QSocketNotifier>(wakeup_.fd(), QSocketNotifier::Read);
    connect(wakeNotifier_.get(), &QSocketNotifier::activated, this, [this] {
        wakeup_.clear();
        guarded("MIDIInput1_MessageReceived", [this] { pump_->MIDIInput1_MessageReceived(); });
    });
}

void Form1::wireEvents() {
    for (int i = 0; i < live::kStrips; ++i) {
        connect(control<CheckBox>(controlName("Check1", i)), &CheckBox::click, this,
                handler("Check1_Click", [this] { HideFilePanel(); }));
        connect(control<TextBox>(controlName("Text1", i)), &TextBox::click, this,
                handler("Text1_Click", [this] { HideFilePanel(); }));
        connect(control<LevelIndicator>(controlName("VIndicator1", i)), &LevelIndicator::click,
                this, handler("VIndicator1_Click", [this] { HideFilePanel(); }));
        connect(control<Label>(controlName("Label4", i)), &Label::mouseDown, this,
                handler("Label4_MouseDown", [this, i] { instruments_->Label4_MouseDown(i); }));
    }
    connect(control<Frame>("Frame2"), &Frame::dragDrop, this,
            handler("Frame2_DragDrop", [this] { HideFilePanel(); }));
    connect(control<Frame>("Frame4"), &Frame::dragDrop, this,
            handler("Frame4_DragDrop", [this] { HideFilePanel(); }));

    connect(control<DropDownList>("Combo1"), &DropDownList::click, this,
            handler("Combo1_Click", [this] { ports_->Combo1_Click(); }));
    connect(control<DropDownList>("Combo2"), &DropDownList::click, this,
            handler("Combo2_Click", [this] { ports_->Combo2_Click(); }));
    connect(control<VSlider>("VSlider1"), &VSlider::change, this,
            handler("VSlider1_Change", [this] { volume_->VSlider1_Change(); }));
    connect(control<VSlider>("VSlider1"), &VSlider::scroll, this,
            handler("VSlider1_Scroll", [this] { volume_->VSlider1_Scroll(); }));
    connect(control<VSlider>("VSlider2"), &VSlider::change, this,
            handler("VSlider2_Change", [this] { volume_->VSlider2_Change(); }));
    connect(control<VSlider>("VSlider2"), &VSlider::scroll, this,
            handler("VSlider2_Scroll", [this] { volume_->VSlider2_Scroll(); }));

    connect(control<DropDownList>("Combo3"), &DropDownList::click, this,
            handler("Combo3_Click", [this] { presets_->Combo3_Click(); }));
    connect(control<VSlider>("VSliderTranspose"), &VSlider::change, this,
            handler("VSliderTranspose_Change", [this] { capo_->VSliderTranspose_Change(); }));
    connect(control<Label>("LabelTranspose"), &Label::change, this,
            handler("LabelTranspose_Change", [this] { capo_->LabelTranspose_Change(); }));
    connect(control<Button>("Command2"), &Button::clicked, this,
            handler("Command2_Click", [this] { capo_->Command2_Click(); }));
    connect(control<Button>("Command3(0)"), &Button::clicked, this,
            handler("Command3_Click", [this] { capo_->stepUp(); }));
    connect(control<Button>("Command3(1)"), &Button::clicked, this,
            handler("Command3_Click", [this] { capo_->stepDown(); }));
    connect(control<Button>("Command3(2)"), &Button::clicked, this,
            handler("Command3_Click", [this] { panel_->Command3_Click(2); }));

    connect(control<DropDownList>("ComboPatch"), &DropDownList::click, this,
            handler("ComboPatch_Click", [this] { instruments_->ComboPatch_Click(); }));
    connect(control<DropDownList>("Combo4"), &DropDownList::click, this,
            handler("Combo4_Click", [this] { instruments_->Combo4_Click(); }));
    connect(control<DropDownList>("Combo4"), &DropDownList::lostFocus, this,
            handler("Combo4_LostFocus", [this] { instruments_->Combo4_LostFocus(); }));

    connect(control<Button>("Command1"), &Button::clicked, this,
            handler("Command1_Click", [this] { recorder_->Command1_Click(); }));
    connect(control<Button>("Command6"), &Button::clicked, this,
            handler("Command6_Click", [this] { player_->Command6_Click(); }));
    connect(control<Button>("Command7"), &Button::clicked, this,
            handler("Command7_Click", [this] { player_->Command7_Click(); }));
    connect(control<Button>("Command8"), &Button::clicked, this,
            handler("Command8_Click", [this] { player_->Command8_Click(); }));
    connect(control<Button>("Command9"), &Button::clicked, this,
            handler("Command9_Click", [this] { player_->Command9_Click(); }));

    connect(control<TextBox>("Text3"), &TextBox::click, this,
            handler("Text3_Click", [this] { panel_->Text3_Click(); }));
    connect(control<Button>("Command4"), &Button::clicked, this,
            handler("Command4_Click", [this] { panel_->Command4_Click(); }));
    connect(control<Button>("Command5"), &Button::clicked, this,
            handler("Command5_Click", [this] { panel_->Command5_Click(); }));
    connect(control<Button>("Command10"), &Button::clicked, this,
            handler("Command10_Click", [this] { panel_->Command10_Click(); }));
    connect(control<Button>("Command11"), &Button::clicked, this,
            handler("Command11_Click", [this] { panel_->Command11_Click(); }));
    connect(control<CheckBox>("Check2"), &CheckBox::click, this,
            handler("Check2_Click", [this] { panel_->Check2_Click(); }));
    connect(control<media::DriveList>("Drive1"), &media::DriveList::change, this,
            handler("Drive1_Change", [this] { panel_->Drive1_Change(); }));
    connect(control<media::DirList>("Dir1"), &media::DirList::change, this,
            handler("Dir1_Change", [this] { panel_->Dir1_Change(); }));
    connect(control<media::FileList>("File1"), &media::FileList::click, this,
            handler("File1_Click", [this] { panel_->File1_Click(); }));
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

void Form1::Form_Load() {
    HideFilePanel();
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
        ports_->Combo1_Click();
    });
    if (combo1->count() > 1) {
        guarded("opening the output", [&] {
            combo1->setListIndex(1);
            MIDIOutput1.setDeviceID(-1);
            ports_->Combo1_Click();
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
            ports_->Combo2_Click();
        });
    } else {
        logLine("no MIDI input device found; the input stays closed");
    }

    guarded("the start-up tip check", [this] { tips_.StartupTipCheck(); });
}

void Form1::Form_Unload() {
    // A recording still running is written before the ports close.
    recorder_->writeRunningRecording();
    guarded("stopping the input", [this] { MIDIInput1.setAction(5); });
    guarded("closing the input", [this] { MIDIInput1.setAction(2); });
    guarded("closing the output", [this] { MIDIOutput1.setAction(2); });
}

void Form1::mnuExit_Click() {
    recorder_->writeRunningRecording();
    exiting_ = true;
    QApplication::closeAllWindows();
    QApplication::exit(0);
}

void Form1::closeEvent(QCloseEvent* e) {
    if (!exiting_) Form_Unload();
    e->accept();
}

} // namespace corvala::shell
