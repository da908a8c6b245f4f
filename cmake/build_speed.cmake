# How long a cold build takes (CI runs on two cores): debug information, precompiled headers and unity builds, set
# here once for every target instead of in each folder's list.

# Full debug information makes the heavy test files about half again as slow to compile, with objects four times as
# large to link. CI asks for file and line only (-g1), which still names the line in a backtrace.
set(HALVANE_DEBUG_INFO full CACHE STRING "Debug information of RelWithDebInfo builds: full (-g) or lines (-g1)")
set_property(CACHE HALVANE_DEBUG_INFO PROPERTY STRINGS full lines)
if(HALVANE_DEBUG_INFO STREQUAL "lines")
  string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
endif()

option(HALVANE_PRECOMPILED_HEADERS "Precompile the Qt and test framework headers most files include" ON)
option(HALVANE_UNITY_BUILD "Compile the libraries' and tests' sources in batches" ON)

# Headers nearly every file of a layer includes.
set(HALVANE_PCH_CORE
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QFile> <QFileInfo> <QHash> <QJsonArray>
  <QJsonDocument> <QJsonObject> <QList> <QObject> <QPointer> <QSet> <QString> <QStringList> <QTimer> <QUrl> <QUuid>
  <algorithm> <functional> <memory> <optional>)
set(HALVANE_PCH_UI ${HALVANE_PCH_CORE}
  <QAbstractButton> <QApplication> <QColor> <QEvent> <QHBoxLayout> <QKeyEvent> <QLabel> <QLineEdit> <QMouseEvent>
  <QPainter> <QPainterPath> <QScrollArea> <QVBoxLayout> <QWidget>)
set(HALVANE_PCH_TEST <QSignalSpy> <QTemporaryDir> <QTest> <gmock/gmock.h> <gtest/gtest.h>)

# halvane_precompile(target CORE|UI [TEST]): the target's own precompiled header.
function(halvane_precompile target layer)
  if(NOT HALVANE_PRECOMPILED_HEADERS)
    return()
  endif()
  set(headers ${HALVANE_PCH_${layer}})
  if("TEST" IN_LIST ARGN)
    list(APPEND headers ${HALVANE_PCH_TEST})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# halvane_reuse_precompiled(target from): compile with the header another target with the same flags built.
function(halvane_reuse_precompiled target from)
  if(HALVANE_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()

# halvane_unity(target batch): sources compiled `batch` at a time.
function(halvane_unity target batch)
  if(HALVANE_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${batch})
  endif()
endfunction()

# halvane_unity_alone(target file...): files (relative to the project) whose file-local helpers share a name with a
# neighbour's are compiled on their own.
function(halvane_unity_alone target)
  get_target_property(target_dir ${target} SOURCE_DIR)
  list(TRANSFORM ARGN PREPEND ${PROJECT_SOURCE_DIR}/)
  set_source_files_properties(${ARGN} DIRECTORY ${target_dir} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
