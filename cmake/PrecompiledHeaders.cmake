# Precompiled headers: most of a source file's compile time is spent reading
# Qt's and GoogleTest's headers, the same for every file. Each library layer
# precompiles the headers of its kind once; the test programs share one set,
# precompiled once for the logic tests and once for the screen tests.
# Only outside headers are listed, so a change in our own headers never
# rebuilds them.
option(TAVELO_PRECOMPILE_HEADERS "Precompile the common Qt and GoogleTest headers" ON)

set(TAVELO_PCH_CORE
  <algorithm> <chrono> <functional> <memory> <optional> <utility> <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray>
  <QJsonDocument> <QJsonObject> <QList> <QObject> <QPointer> <QSet> <QString>
  <QStringList> <QTimer> <QUrl> <QVariant> <QCoroTask>)
set(TAVELO_PCH_WIDGETS
  <QApplication> <QHBoxLayout> <QImage> <QLabel> <QPainter> <QPainterPath>
  <QPushButton> <QScrollBar> <QVBoxLayout> <QWidget>)
set(TAVELO_PCH_TEST <gtest/gtest.h> <QElapsedTimer> <QProcess> <QSignalSpy> <QTest>)

# tavelo_precompile_headers(TARGET logic|screen|logic_test|screen_test)
function(tavelo_precompile_headers target kind)
  if(NOT TAVELO_PRECOMPILE_HEADERS)
    return()
  endif()
  set(headers ${TAVELO_PCH_CORE})
  if(kind MATCHES "^screen")
    list(APPEND headers ${TAVELO_PCH_WIDGETS})
  endif()
  if(kind MATCHES "_test$")
    list(APPEND headers ${TAVELO_PCH_TEST})
  endif()
  # C++ only: some targets also compile C (the Wayland protocols' glue).
  list(TRANSFORM headers REPLACE ">$" "$<ANGLE-R>")
  list(TRANSFORM headers REPLACE "^(.+)$" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# A target that uses another's precompiled headers: both must compile with
# the same options, which every test program of one kind does.
function(tavelo_reuse_precompiled_headers target from)
  if(TAVELO_PRECOMPILE_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()
