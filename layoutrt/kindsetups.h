// The class set-ups of the kinds above the Field: the record containers, the bands, the graphs,
// the OLE objects, the crosstabs and the report documents fill in their classes' records through
// this table, which the run mode registers when the library loads; the class records are built
// from it at their first use. Until it is there those classes keep the records they start with.
#pragma once

struct UIClassInfo;

struct FMkindSetups {
  void (*recordContainer)(UIClassInfo* cls);  // FMsetupRecordContainerClass
  void (*band)(UIClassInfo* cls);             // FMsetupBandClass
  void (*graph)(UIClassInfo* cls);            // FMsetupGraphClass
  void (*ole)(UIClassInfo* cls);              // FMsetupOleClass
  void (*crosstab)(UIClassInfo* cls);         // FMsetupCrosstabClass
  void (*report)(UIClassInfo* cls);           // RMsetupReportClass (the report documents' classes)
};
void FMsetKindSetups(const FMkindSetups* setups);
