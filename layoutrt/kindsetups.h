// The class set-ups of the kinds of placed objects above the Field: the record containers, the
// bands, the graphs, the OLE objects and the crosstabs fill in their classes' records through
// this table, which the run mode registers when the library loads; the class records are built
// from it at their first use. Until it is there those classes keep the placed object's records.
#pragma once

struct UIClassInfo;

struct FMkindSetups {
  void (*recordContainer)(UIClassInfo* cls);  // FMsetupRecordContainerClass
  void (*band)(UIClassInfo* cls);             // FMsetupBandClass
  void (*graph)(UIClassInfo* cls);            // FMsetupGraphClass
  void (*ole)(UIClassInfo* cls);              // FMsetupOleClass
  void (*crosstab)(UIClassInfo* cls);         // FMsetupCrosstabClass
};
void FMsetKindSetups(const FMkindSetups* setups);
