# The compile settings every target of Tavelo shares, in one place: the core
# layer links them publicly, so every layer, library, program, test and
# benchmark that builds on it compiles and links the same way.
option(TAVELO_WERROR "Treat warnings as errors" OFF)
set(TAVELO_SANITIZE "" CACHE STRING
  "Sanitizers to build with, as -fsanitize takes them (for example address,undefined)")

add_library(tavelo_compile_settings INTERFACE)
target_compile_options(tavelo_compile_settings INTERFACE -Wall -Wextra $<$<BOOL:${TAVELO_WERROR}>:-Werror>)
# Qt's signal words only in their macro form (Q_SIGNALS, Q_SLOTS, Q_EMIT), so
# they never clash with other libraries' names. Qt's own asserts (Q_ASSERT)
# are on in Debug builds: Qt defines QT_NO_DEBUG in the others.
target_compile_definitions(tavelo_compile_settings INTERFACE QT_NO_KEYWORDS)
if(TAVELO_SANITIZE)
  # GCC's flow analysis sees the sanitizers' checks as paths that read
  # uninitialised values (in std::optional above all): that warning is
  # noise in this build.
  target_compile_options(tavelo_compile_settings INTERFACE
    -fsanitize=${TAVELO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined
    -Wno-maybe-uninitialized)
  target_link_options(tavelo_compile_settings INTERFACE -fsanitize=${TAVELO_SANITIZE})
  if(TAVELO_SANITIZE MATCHES "undefined")
    # Qt 6.4's QList compares two empty lists with memcmp on null pointers,
    # which the nonnull-attribute check would stop on in any list comparison.
    target_compile_options(tavelo_compile_settings INTERFACE -fno-sanitize=nonnull-attribute)
  endif()
endif()
