// Loaded into the real converter (LD_PRELOAD) by ConverterExitTest. Once the main window is
// shown it converts the file named in BRASSEL_WATCH_FILE, if any (Input Files, the name typed
// into the file dialog under the filter numbered in BRASSEL_WATCH_FILTER, Decode, and the end
// of the batch), then closes the main window as its close box does. It writes to the file
// named in BRASSEL_WATCH_REPORT "converted" when a batch ran to its end, then the moment the
// window is gone and the moment the process has done its work on the way out (steady clock,
// nanoseconds): this library's finaliser runs after every exit handler and static destructor
// of the program and of the libraries it holds.
#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int kPoll = 10;  // ms

std::string Variable(const char* Name) {
  const char* value = std::getenv(Name);
  return value != nullptr ? value : "";
}

void Report(const std::string& Line) {
  std::ofstream(Variable("BRASSEL_WATCH_REPORT"), std::ios::app) << Line << "\n";
}

QWidget* MainWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->windowTitle() == "Brassel 1.2") return widget;
  }
  return nullptr;
}

QToolButton* ToolButton(QWidget* Window, const QString& Caption) {
  for (QToolButton* button : Window->findChildren<QToolButton*>())
    if (button->text() == Caption) return button;
  return nullptr;
}

void ReportTime() {
  Report(std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count()));
}

bool g_closed = false;

void CloseMainWindow(QWidget* Window) {
  QObject::connect(Window, &QObject::destroyed, [] {
    ReportTime();
    g_closed = true;
  });
  Window->close();
}

// The batch has ended when the list shows no row again.
void CloseAfterBatch(QWidget* Window, QAbstractItemView* List) {
  if (List->model()->rowCount() > 0) {
    QTimer::singleShot(kPoll, Window, [Window, List] { CloseAfterBatch(Window, List); });
    return;
  }
  Report("converted");
  CloseMainWindow(Window);
}

void Convert(QWidget* Window, const std::string& File, int Filter) {
  QToolButton* input = ToolButton(Window, "Input Files");
  QToolButton* decode = ToolButton(Window, "Decode");
  auto* list = Window->findChild<QAbstractItemView*>();
  if (input == nullptr || decode == nullptr || list == nullptr) {
    CloseMainWindow(Window);
    return;
  }
  // The dialog opens inside the click: the name is typed once it shows.
  QTimer::singleShot(0, [File, Filter] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    if (Filter >= 1 && Filter <= dialog->nameFilters().size())
      dialog->selectNameFilter(dialog->nameFilters().at(Filter - 1));
    if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
      name->setText(QString::fromStdString(File));
    static_cast<QDialog*>(dialog)->accept();  // its own checks run, as for Open
  });
  input->click();
  if (list->model()->rowCount() != 1) {
    CloseMainWindow(Window);
    return;
  }
  decode->click();
  CloseAfterBatch(Window, list);
}

void WaitForMainWindow() {
  QWidget* window = MainWindow();
  if (window == nullptr) {
    QTimer::singleShot(kPoll, WaitForMainWindow);
    return;
  }
  const std::string file = Variable("BRASSEL_WATCH_FILE");
  const int filter = std::atoi(Variable("BRASSEL_WATCH_FILTER").c_str());
  QTimer::singleShot(0, window, [window, file, filter] {
    if (file.empty()) {
      CloseMainWindow(window);
    } else {
      Convert(window, file, filter);
    }
  });
}

void Start() { QTimer::singleShot(0, WaitForMainWindow); }

__attribute__((destructor)) void Finished() {
  if (g_closed) ReportTime();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
