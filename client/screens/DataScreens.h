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
//   mondend:    month-end closing Tf_mondend
//   initstock:  stock initialisation dialog Tf_initstock
//   bomrpt:     bill-of-materials report TF_BomRpt
// It also creates the report host and wires every print button to the
// report manager TF_Report.
//   singbrowser: browse-only screen Tf_singbrowser
//   opna:       approval screen TF_OpNa with its detail view TF_opdet
// It also adds the dataset actions to the control panel's action list.
void RegisterDataScreens();

} // namespace kelu::client
