# Read by ctest before it runs a test: the environment every test inherits.
# The users' desktops run a German locale, so do the tests (scripts/setup
# generates it); a test that needs the C locale sets it itself. One
# thread for the text recognition's OpenMP, or parallel tests starve.
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{QT_MEDIA_BACKEND} gstreamer)
set(ENV{OMP_THREAD_LIMIT} 1)
set(ENV{LANG} de_DE.UTF-8)
set(ENV{LC_ALL} de_DE.UTF-8)
