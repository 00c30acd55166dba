#pragma once
// Design-object texts in the shape of the host's exports, for the stand-in's tests.
#include <string>

namespace standin::fixtures {

// The design part runs from Begin Form to its End, and the VBA follows the CodeBehindForm line.
// ProjectLists prefixes a UTF-8 byte-order mark before loading this text, while ServerProject
// writes it without one.
inline const std::string kForm = R"TXT(Version =20
VersionRequired =20
Begin Form
    RecordSelectors = NotDefault
    Width =5669
    Caption ="Kunden Übersicht"
    Begin
        Begin Label
            BackStyle =0
        End
        Begin Section
            Height =2268
            Name ="Detail"
            Begin
                Begin CommandButton
                    Left =566
                    Top =566
                    Name ="cmdOK"
                    Caption ="OK"
                    OnClick ="[Event Procedure]"
                End
            End
        End
    End
End
CodeBehindForm
Attribute VB_GlobalNameSpace = False
Attribute VB_Creatable = True
Attribute VB_PredeclaredId = True
Attribute VB_Exposed = False
Option Compare Database

Private Sub cmdOK_Click()
    DoCmd.Close
End Sub
)TXT";

// Unlike kForm, this report has no CodeBehindForm section, so it carries no module.
inline const std::string kReport = R"TXT(Version =20
VersionRequired =20
Begin Report
    Width =9070
    Caption ="Umsätze"
    Begin
        Begin Section
            Height =567
            Name ="Detail"
            Begin
                Begin TextBox
                    Name ="txtTotal"
                    ControlSource ="=Sum([Amount])"
                End
            End
        End
    End
End
)TXT";

// Two Begin/End blocks each hold one action. The first action takes two Argument lines and the
// second takes none.
inline const std::string kMacro = R"TXT(Version =196611
ColumnsShown =0
Begin
    Action ="MsgBox"
    Argument ="Grüße"
    Argument ="-1"
End
Begin
    Action ="Beep"
End
)TXT";

// The VB_Name attribute gives basTools, the same name ProjectLists loads it under before looking
// for it among the VBA components.
inline const std::string kModule = R"TXT(Attribute VB_Name = "basTools"
Option Compare Database
Option Explicit

' Smallest helper of the module: "Ä" stays in the ANSI code page.
Public Sub Greet()
    MsgBox "Grüß Gott"
End Sub

Private Function Hidden() As Long
    Hidden = 1
End Function

Public Function Twice(ByVal x As Long) As Long
    Twice = 2 * x
End Function
)TXT";

// The text is a raw string, so each \015\012 stays as literal backslash-and-digits text, the octal
// CR LF escapes of the export format, and not as a C++ escape.
inline const std::string kQuery = R"TXT(dbMemo "SQL" ="SELECT Customers.ID, Customers.Name\015\012FROM Customers;\015\012"
dbMemo "Connect" =""
dbBoolean "ReturnsRecords" ="-1"
dbInteger "ODBCTimeout" ="60"
dbByte "RecordsetType" ="0"
Begin
    Begin
        dbText "Name" ="Customers.Name"
        dbLong "AggregateType" ="-1"
    End
End
)TXT";

// Plain HTML rather than the Begin/End layout of the other design texts.
inline const std::string kPage = R"TXT(<HTML>
<HEAD>
<TITLE>Seite</TITLE>
</HEAD>
<BODY>
<P>Zählerstand</P>
</BODY>
</HTML>
)TXT";

// The XML declaration and the namespace are part of the text. Nothing here is parsed by C++.
inline const std::string kDataMacros =
    R"TXT(<?xml version="1.0" encoding="UTF-16" standalone="no"?>
<DataMacros xmlns="http://schemas.microsoft.com/office/accessservices/2009/11/application">
  <DataMacro Event="BeforeChange">
    <Statements>
      <Action Name="SetField"><Argument Name="Field">Name</Argument></Action>
    </Statements>
  </DataMacro>
</DataMacros>
)TXT";

// The 'AccUnit:TestClass marker tags the class. Of its public subs, one passes, one fails, and one
// is preceded by 'AccUnit:Ignore, and there is also a private helper.
inline const std::string kTestClass = R"TXT(VERSION 1.0 CLASS
BEGIN
  MultiUse = -1  'True
END
Attribute VB_Name = "CustomerTests"
Attribute VB_GlobalNameSpace = False
Attribute VB_Creatable = False
Attribute VB_PredeclaredId = False
Attribute VB_Exposed = False
Option Compare Database
'AccUnit:TestClass

Public Sub NameIsKept()
    Assert.AreEqual "a", "a"
End Sub

Public Sub TotalIsWrong()
    Assert.Fail "not yet"
End Sub

'AccUnit:Ignore
Public Sub LaterOne()
    Assert.Fail "ignored"
End Sub

Private Sub Helper()
End Sub
)TXT";

}  // namespace standin::fixtures
