#pragma once

namespace kelu::client {

// Registers the data screens of this library with the form-type dispatcher
// (ScreenRegistry) and their entry screens with the browse screen. The
// program calls it once at start-up; calling it again changes nothing.
//   every entry form type: browse screen TF_insert, whose entry screen is
//   singinsert:   TF_singinsert
//   moduleinsert: Tf_moduleinsert (master and detail rows)
//   f_threequ:    TF_threequ (and a third level following the detail row)
//   image:        Tf_imagemange (a record and its picture)
//   manyinsert:   Tf_manyInsert (master and up to five detail tabs)
//   singedit, moduleedit: none
void RegisterDataScreens();

} // namespace kelu::client
