		<TABLE BORDER=10>
			<TR>
				<TD>
					<vdl:field fieldName="Name" query="Query_orders"/>
				</TD>
			</TR>
		</TABLE>
