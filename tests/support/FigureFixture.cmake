# The figure-set builder the tests and the benchmarks share: it links the
# animation layer and nothing of GoogleTest, so a benchmark can use it without
# the test helpers. Included from tests/ and bench/, whichever comes first.
if(NOT TARGET quib_figure_fixture)
  add_library(quib_figure_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/FigureSetBuilder.cpp)
  quib_include_view(quib_figure_fixture PUBLIC tests/support)
  target_link_libraries(quib_figure_fixture PUBLIC quib_anim)
endif()
